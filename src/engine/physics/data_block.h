#pragma once
// A data-only component: a named block of scene or template settings, checked against the
// block schemas of the content folder (content/arenas/blocks.json) and kept for the
// components that will read it. Object references ("#id") in it are resolved on build.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/content.h"

namespace engine {

class DataBlock : public Behaviour<DataBlock> {
  public:
    std::string kind;
    Json data;

    // The object a reference field points at, by its path ("teams[0].spawn"); nullptr if none.
    GameObject* Ref(std::string_view path) const;
    // The first block of that kind on the object.
    static DataBlock* Find(const GameObject& go, std::string_view kind);

    void RemapReferences(const CloneMap& map) override;

    // Checks `data` against the schema of `kind`; throws ContentError naming the field.
    // Reference fields are listed as (path, id without '#'), template fields as (path, "template:Name").
    static std::vector<std::pair<std::string, std::string>> Check(const Json& schema, const Json& data,
                                                                  const std::string& where);

  private:
    friend void RegisterDataBlockKind();
    std::vector<std::pair<std::string, engine::Ref<GameObject>>> refs_;
};

// "DataBlock": {"type": "DataBlock", "kind": "<schema name>", "data": {...}}.
void RegisterDataBlockKind();

}  // namespace engine
