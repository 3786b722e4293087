/*
 * Reads named settings blocks from content and checks them field by field against a schema that
 * mirrors the shape of the data. The schemas come from one JSON file per content folder and stay
 * cached for the life of the process. While checking, the recursive walk collects object
 * references and template names with their paths. The builder at the end then verifies the
 * template names at once, but leaves object references as empty slots that callbacks fill when the
 * targets are known. Lookups by path and the remapping of clones work on those slots.
 */
#include "engine/physics/data_block.h"

#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"

namespace engine {
namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    throw ContentError(where + ": " + problem);
}

// Declared ahead because objects and values check each other recursively.
void CheckValue(const Json& schema, const Json& v, const std::string& where, const std::string& path,
                std::vector<std::pair<std::string, std::string>>& refs);

// Walks the fields present in the data, not those of the schema, so a missing field passes and an
// unknown one throws. Paths grow with the descent: path "teams[0]" and key "spawn" give
// "teams[0].spawn", while a top-level key stands alone without a leading dot.
void CheckObject(const Json& schema, const Json& v, const std::string& where, const std::string& path,
                 std::vector<std::pair<std::string, std::string>>& refs) {
    if (!v.is_object()) Fail(where + path, "expected an object");
    for (auto& [key, value] : v.items()) {
        std::string p = path.empty() ? key : path + "." + key;
        if (!schema.contains(key)) Fail(where + p, "no such field in this block");
        CheckValue(schema[key], value, where, p, refs);
    }
}

bool IsNumberArray(const Json& v, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (auto& x : v)
        if (!x.is_number()) return false;
    return true;
}

// The JSON type of the schema node picks the rule: an object checks named fields, an array checks
// elements, and a string names a leaf type. The first mismatch throws, so refs is complete only
// when the whole walk returns.
void CheckValue(const Json& schema, const Json& v, const std::string& where, const std::string& path,
                std::vector<std::pair<std::string, std::string>>& refs) {
    const std::string at = where + path;
    if (schema.is_object()) return CheckObject(schema, v, where, path, refs);
    if (schema.is_array()) {
        if (!v.is_array()) Fail(at, "expected an array");
        // Element 0 of the schema array describes the elements of the data array, whose length is
        // free; an empty array passes.
        for (std::size_t i = 0; i < v.size(); ++i)
            CheckValue(schema[0], v[i], where, path + "[" + std::to_string(i) + "]", refs);
        return;
    }
    const std::string type = schema.get<std::string>();
    if (type == "int") {
        // A number written as 3.0 is parsed as floating point and fails here, while 3 passes both
        // as "int" and as "float".
        if (!v.is_number_integer()) Fail(at, "expected a whole number");
    } else if (type == "float") {
        if (!v.is_number()) Fail(at, "expected a number");
    } else if (type == "bool") {
        if (!v.is_boolean()) Fail(at, "expected true or false");
    } else if (type == "string") {
        if (!v.is_string()) Fail(at, "expected a string");
    } else if (type == "template") {
        if (!v.is_string()) Fail(at, "expected a template name");
        // The prefix lets the builder tell template names from object ids in the shared list.
        refs.emplace_back(path, "template:" + v.get<std::string>());
    } else if (type == "vec3") {
        if (!IsNumberArray(v, 3)) Fail(at, "expected [x, y, z]");
    } else if (type == "color") {
        // Length 7 is '#' with six characters, length 9 is '#' with eight; otherwise an array of 3
        // or 4 numbers is accepted.
        bool hex = v.is_string() && (v.get<std::string>().size() == 7 || v.get<std::string>().size() == 9) &&
                   v.get<std::string>()[0] == '#';
        if (!hex && !IsNumberArray(v, 3) && !IsNumberArray(v, 4))
            Fail(at, "expected \"#RRGGBB\" or [r, g, b, a]");
    } else if (type == "ref") {
        // A null reference is valid and is not listed, so looking up its path later gives nullptr.
        if (v.is_null()) return;
        if (!v.is_string() || v.get<std::string>().size() < 2 || v.get<std::string>()[0] != '#')
            Fail(at, "expected a reference \"#id\"");
        // Stored without the '#': "#door" becomes "door". The size test above has already refused
        // a lone "#".
        refs.emplace_back(path, v.get<std::string>().substr(1));
    } else if (type == "layers") {
        if (!v.is_array()) Fail(at, "expected an array of layer names");
        for (auto& n : v)
            if (!n.is_string() || Layers::NameToLayer(n.get<std::string>()) < 0)
                Fail(at, "unknown layer " + n.dump());
    } else if (type.rfind("enum:", 0) == 0) {
        // Commas on both ends make the search match whole names. With "enum:box,sphere" the list
        // is ",box,sphere,", so "box" is found as ",box,", but "sph" is not, as ",sph," does not
        // occur.
        std::string names = "," + type.substr(5) + ",";
        if (!v.is_string() || names.find("," + v.get<std::string>() + ",") == std::string::npos)
            Fail(at, "expected one of " + type.substr(5));
    } else {
        Fail(at, "the schema names an unknown type \"" + type + "\"");
    }
}

// Schemas per content folder, read once.
const Json& Schemas(const std::string& dir) {
    // The lock is held through the file read, so two threads asking for the same folder cannot
    // both load it. A failed load throws before anything is cached, and the next call tries again.
    // The returned reference stays valid because inserting into a std::map does not move its
    // entries.
    static std::mutex mutex;
    static std::map<std::string, Json> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(dir);
    if (it != cache.end()) return it->second;
    std::string file = dir + "/arenas/blocks.json";
    std::ifstream in(file);
    if (!in) throw ContentError(file + ": cannot be read");
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // reports as a ContentError.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("blocks") || !j["blocks"].is_object())
        throw ContentError(file + ": expected {\"blocks\": {...}}");
    return cache.emplace(dir, j["blocks"]).first->second;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DataBlock::Check(const Json& schema, const Json& data,
                                                                  const std::string& where) {
    std::vector<std::pair<std::string, std::string>> refs;
    // The walk starts with an empty path, so the returned paths begin at the data block itself,
    // while error texts carry the full place, such as "<where>.data.teams[0].spawn".
    CheckObject(schema, data, where + ".data.", "", refs);
    return refs;
}

// A linear search by exact path. Template fields have no entry here, and a reference still waiting
// for its target also gives nullptr.
GameObject* DataBlock::Ref(std::string_view path) const {
    for (auto& [p, r] : refs_)
        if (p == path) return r.get();
    return nullptr;
}

DataBlock* DataBlock::Find(const GameObject& go, std::string_view kind) {
    for (DataBlock* b : go.GetComponents<DataBlock>())
        if (b->kind == kind) return b;
    return nullptr;
}

void DataBlock::RemapReferences(const CloneMap& map) {
    for (auto& [p, r] : refs_) map.Remap(r);
}

void RegisterDataBlockKind() {
    ComponentKinds::Register("DataBlock", [](GameObject& go, ContentReader& r) -> Component* {
        std::string kind = r.String("kind");
        Content* content = r.content();
        if (!content) r.Fail("kind", "data blocks need a content folder");
        const Json& schemas = Schemas(content->dir());
        if (!schemas.contains(kind)) r.Fail("kind", "no block schema named \"" + kind + "\"");
        const Json& data = r.Has("data") ? r.Raw("data") : Json::object();
        // Checked before the component is added, so a schema mismatch leaves the object without a
        // half-filled block.
        auto refs = DataBlock::Check(schemas[kind], data, r.Where(""));
        auto* b = go.AddComponent<DataBlock>();
        b->kind = kind;
        b->data = data;
        BuildContext* ctx = r.context();
        for (auto& [path, id] : refs) {
            if (id.rfind("template:", 0) == 0) {
                // "template:" has nine characters, so "template:Crate" gives "Crate". The name is
                // checked for existence here and needs no slot, as the text itself stays in data.
                std::string name = id.substr(9);
                if (!content->HasTemplate(name))
                    throw ContentError(r.Where("data") + "." + path + ": no template named \"" + name + "\"");
                continue;
            }
            b->refs_.emplace_back(path, nullptr);
            // Tested inside the loop, so a block without object references can still be built
            // where there is no build context.
            if (!ctx) r.Fail("data", "references are not allowed here");
            // The callback keeps an index, not a pointer to the slot, because later additions may
            // reallocate refs_. It also holds the block by raw pointer, so it must run while the
            // block exists.
            std::size_t index = b->refs_.size() - 1;
            ctx->refs.push_back({id, r.Where("data") + "." + path, true,
                                 [b, index](GameObject* target) { b->refs_[index].second = target; }});
        }
        return b;
    });
}

}  // namespace engine
