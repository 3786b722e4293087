#pragma once
// Content: scenes and templates described by JSON files under the content folder, built into
// objects by the component kinds that engine and game folders register.
//
// An object entry: {"name", "id", "active", "layer" (name or number), "tag", "position",
// "rotation" (Euler degrees), "scale", "template" (a template to clone), "components":
// [{"type": "Kind", ...fields}], "children": [...]}. Templates live in content/templates/*.json
// as {"templates": {"Name": {object}}}; scenes in content/scenes/<name>.json as {"objects":
// [...]}, in build-index order of content/scenes/build.json. Other objects are referred to by
// "#id" strings.

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"

namespace engine {

class App;
class Component;
class GameObject;
class Transform;
class Content;
struct BuildContext;

using Json = nlohmann::json;

// A refused content file; the text names the file, the field and the problem.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Checked access to one JSON block. Every accessor marks its key as read; Finish() refuses a
// block with keys nothing read.
class ContentReader {
  public:
    ContentReader(const Json& block, std::string file, std::string path, BuildContext* ctx);

    bool Has(std::string_view key) const;
    int Int(std::string_view key) const;
    int Int(std::string_view key, int fallback) const;
    float Float(std::string_view key) const;
    float Float(std::string_view key, float fallback) const;
    bool Bool(std::string_view key) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key) const;
    std::string String(std::string_view key, std::string_view fallback) const;
    glm::vec3 Vec3(std::string_view key) const;
    glm::vec3 Vec3(std::string_view key, glm::vec3 fallback) const;
    glm::vec2 Vec2(std::string_view key, glm::vec2 fallback) const;
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
    Color ColorValue(std::string_view key, Color fallback) const;
    // A layer by name or number.
    int Layer(std::string_view key, int fallback) const;
    // One of the given names, stored as its value.
    template <class E>
    E Enum(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> names,
           E fallback) const {
        if (!Has(key)) return fallback;
        std::string s = String(key);
        for (auto& [n, v] : names)
            if (n == s) return v;
        std::string list;
        for (auto& [n, v] : names) list += (list.empty() ? "" : ", ") + std::string(n);
        Fail(key, "\"" + s + "\" is not one of " + list);
    }
    // A nested block or list of blocks, each checked like this one.
    ContentReader Object(std::string_view key) const;
    std::vector<ContentReader> Array(std::string_view key) const;
    std::vector<float> FloatArray(std::string_view key) const;
    std::vector<std::string> StringArray(std::string_view key) const;
    // The raw JSON of a key (marked read).
    const Json& Raw(std::string_view key) const;
    const Json& block() const { return block_; }
    // Marks every key read (for data blocks kept whole).
    void TakeAll() const;

    // "#id" of another object of the same build, resolved once the whole build exists.
    void RefObject(std::string_view key, std::function<void(GameObject*)> assign,
                   bool required = false) const;
    template <class T, class G = GameObject>
    void RefComponent(std::string_view key, std::function<void(T*)> assign, bool required = false) const;

    [[noreturn]] void Fail(std::string_view key, const std::string& problem) const;
    std::string Where(std::string_view key) const;
    // Refuses keys that no accessor read.
    void Finish() const;
    const std::string& file() const { return file_; }
    BuildContext* context() const { return ctx_; }
    Content* content() const;

  private:
    const Json& Need(std::string_view key) const;
    const Json* Find(std::string_view key) const;
    const Json& block_;
    std::string file_, path_;
    BuildContext* ctx_;
    mutable std::set<std::string, std::less<>> used_;
};

// Builds one component on an object from its block; returns it (or nullptr for pure data).
using ComponentFactory = std::function<Component*(GameObject&, ContentReader&)>;

// The component kinds content may name; registered at start-up by each folder.
class ComponentKinds {
  public:
    static void Register(std::string name, ComponentFactory factory);
    static const ComponentFactory* Find(std::string_view name);
    static std::vector<std::string> Names();
};

// What one build (a scene or a template) shares: object ids and references to resolve.
struct BuildContext {
    Content* content = nullptr;
    std::string file;
    std::map<std::string, GameObject*, std::less<>> ids;
    struct PendingRef {
        std::string id, where;
        bool required;
        std::function<void(GameObject*)> assign;
    };
    std::vector<PendingRef> refs;
    std::vector<std::function<void()>> afterBuild;  // run once references are resolved
};

class Content {
  public:
    Content(App& app, std::string dir);
    ~Content();

    const std::string& dir() const { return dir_; }
    // A read-only text resource: content/resources/<name> or <name>.txt.
    std::optional<std::string> ReadText(std::string_view name) const;
    // Scene names in build-index order.
    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    std::string ScenePath(std::string_view sceneName) const;

    // The template of that name, built once and kept (never active, never in a scene); nullptr
    // and an error logged when it is missing or refused.
    GameObject* Prefab(std::string_view name);
    bool HasTemplate(std::string_view name);
    std::vector<std::string> TemplateNames();
    // A fresh active copy of a template (nullptr, logged, when it cannot be built).
    GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
    GameObject* Instantiate(std::string_view templateName, const glm::vec3& position,
                            const glm::quat& rotation, Transform* parent = nullptr);

    // Builds the entries of an "objects" array as staged (lifeless) roots; throws ContentError.
    std::vector<GameObject*> BuildObjects(const Json& objects, const std::string& file,
                                          std::string_view path);
    // Builds every template and reads every scene file; returns one line per problem.
    std::vector<std::string> Validate();

  private:
    friend class ContentReader;
    void IndexTemplates();
    GameObject* BuildObject(const Json& j, const std::string& path, Transform* parent, BuildContext& ctx);
    void Resolve(BuildContext& ctx);
    App& app_;
    std::string dir_;
    std::vector<std::string> sceneNames_;
    bool indexed_ = false;
    struct TemplateSource {
        std::string file;
        Json json;
    };
    std::map<std::string, TemplateSource, std::less<>> templates_;
    std::vector<std::string> indexErrors_;
    std::map<std::string, GameObject*, std::less<>> prefabs_;
    std::set<std::string, std::less<>> building_;
};

template <class T, class G>
void ContentReader::RefComponent(std::string_view key, std::function<void(T*)> assign, bool required) const {
    std::string where = Where(key);
    RefObject(
        key,
        [assign, where, required](GameObject* object) {
            G* go = object;  // G keeps the lookup until GameObject is complete
            T* c = go ? go->template GetComponent<T>() : nullptr;
            if (go && !c && required) throw ContentError(where + ": the object has no such component");
            assign(c);
        },
        required);
}

}  // namespace engine
