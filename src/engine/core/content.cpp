/*
 * Builds game objects from JSON files: templates are indexed by name and built once as dormant
 * prefabs, and scene lists are built directly. ContentReader checks types, records which fields
 * were read and reports problems with file and path, so a misspelt field is an error. References
 * between objects are collected while a tree is built and filled in by Resolve, when every id is
 * known. Failures travel as ContentError; Instantiate logs them and returns null, while Prefab and
 * BuildObjects clean up and rethrow.
 */
#include "engine/core/content.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/app.h"
#include "engine/core/layers.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// The map is created on first use, so kinds can be registered from static initialisers in other
// files whatever order those run in. The transparent comparison lets Find look up a string_view
// without making a string.
std::map<std::string, ComponentFactory, std::less<>>& Kinds() {
    static std::map<std::string, ComponentFactory, std::less<>> kinds;
    return kinds;
}

// The names carry their article because they end messages such as "expected an integer, got a
// string". Integers, unsigned values and floats all fall to the default case.
const char* TypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}

// Binary mode keeps line endings as they are in the file. A file that cannot be opened gives
// nullopt, while an empty one gives an empty string.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Json ParseFile(const std::string& path) {
    auto text = ReadFile(path);
    if (!text) throw ContentError(path + ": cannot be read");
    try {
        return Json::parse(*text);
    } catch (const Json::parse_error& e) {
        // The JSON library's exception is turned into ContentError, the type the callers in this
        // file catch.
        throw ContentError(path + ": not valid JSON (" + e.what() + ")");
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- ComponentKinds ----

void ComponentKinds::Register(std::string name, ComponentFactory factory) {
    Kinds()[std::move(name)] = std::move(factory);
}

const ComponentFactory* ComponentKinds::Find(std::string_view name) {
    auto it = Kinds().find(name);
    return it == Kinds().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentKinds::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Kinds()) out.push_back(k);
    return out;
}

// ---- ContentReader ----

ContentReader::ContentReader(const Json& block, std::string file, std::string path, BuildContext* ctx)
    : block_(block), file_(std::move(file)), path_(std::move(path)), ctx_(ctx) {
    if (!block_.is_object())
        throw ContentError(file_ + ": " + path_ + ": expected an object, got " + TypeName(block_));
}

// Null when the reader was made without a build context.
Content* ContentReader::content() const {
    return ctx_ ? ctx_->content : nullptr;
}

// Joins file, path and key, as in "a.json: objects[0].name". An empty path adds no dot before the
// key.
std::string ContentReader::Where(std::string_view key) const {
    std::string w = file_;
    w.append(": ").append(path_);
    if (!key.empty()) {
        if (!path_.empty()) w.push_back('.');
        w.append(key);
    }
    return w;
}

// Always throws, which is why some value readers end with this call and no return.
void ContentReader::Fail(std::string_view key, const std::string& problem) const {
    throw ContentError(Where(key) + ": " + problem);
}

const Json* ContentReader::Find(std::string_view key) const {
    auto it = block_.find(key);
    if (it == block_.end()) return nullptr;
    // Looking a field up marks it as used, and Finish later rejects the unmarked ones. Has does
    // not mark, so a field that is merely tested for still counts as unknown.
    used_.insert(std::string(key));
    return &*it;
}

bool ContentReader::Has(std::string_view key) const {
    return block_.contains(key);
}

const Json& ContentReader::Need(std::string_view key) const {
    const Json* j = Find(key);
    if (!j) Fail(key, "missing");
    return *j;
}

const Json& ContentReader::Raw(std::string_view key) const {
    return Need(key);
}

// For blocks whose field names are not fixed: marks them all, so Finish accepts whatever is there.
void ContentReader::TakeAll() const {
    for (auto& [k, v] : block_.items()) used_.insert(k);
}

int ContentReader::Int(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_number_integer()) Fail(key, std::string("expected an integer, got ") + TypeName(j));
    // Read as 64 bits first, so 3000000000 is reported as out of range instead of being cut down
    // to an int. A value written as 3.0 has already failed the integer test.
    auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) Fail(key, "out of the 32-bit range");
    return static_cast<int>(v);
}
// The fallback stands in for an absent field only. A present field of the wrong type, null
// included, still fails; the other overloads with a fallback work the same way.
int ContentReader::Int(std::string_view key, int fallback) const {
    return Has(key) ? Int(key) : fallback;
}

float ContentReader::Float(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_number()) Fail(key, std::string("expected a number, got ") + TypeName(j));
    return j.get<float>();
}
float ContentReader::Float(std::string_view key, float fallback) const {
    return Has(key) ? Float(key) : fallback;
}

bool ContentReader::Bool(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_boolean()) Fail(key, std::string("expected true or false, got ") + TypeName(j));
    return j.get<bool>();
}
bool ContentReader::Bool(std::string_view key, bool fallback) const {
    return Has(key) ? Bool(key) : fallback;
}

std::string ContentReader::String(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_string()) Fail(key, std::string("expected a string, got ") + TypeName(j));
    return j.get<std::string>();
}
std::string ContentReader::String(std::string_view key, std::string_view fallback) const {
    return Has(key) ? String(key) : std::string(fallback);
}

glm::vec3 ContentReader::Vec3(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        Fail(key, "expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
glm::vec3 ContentReader::Vec3(std::string_view key, glm::vec3 fallback) const {
    return Has(key) ? Vec3(key) : fallback;
}

glm::vec2 ContentReader::Vec2(std::string_view key, glm::vec2 fallback) const {
    if (!Has(key)) return fallback;
    const Json& j = Need(key);
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        Fail(key, "expected [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

// Takes hex text or an array of three or four numbers; alpha is 1 when not given.
Color ContentReader::ColorValue(std::string_view key, Color fallback) const {
    if (!Has(key)) return fallback;
    const Json& j = Need(key);
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) Fail(key, "expected #RRGGBB or #RRGGBBAA");
        if (s[0] != '#') Fail(key, "expected #RRGGBB or #RRGGBBAA");
        float ch[4] = {1, 1, 1, 1};
        // Steps over pairs of digits after the '#', with i / 2 as the channel. "#FF8000" runs for
        // i = 0, 2 and 4, giving 1, 128 / 255 (about 0.5) and 0, and leaves alpha at 1. Nine
        // characters add a fourth round for alpha.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) Fail(key, "\"" + s + "\" is not a hex colour");
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) Fail(key, "expected numbers in 0..1");
            ch[i] = j[i].get<float>();
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    Fail(key, std::string("expected a colour, got ") + TypeName(j));
}

int ContentReader::Layer(std::string_view key, int fallback) const {
    if (!Has(key)) return fallback;
    const Json& j = Need(key);
    if (j.is_number_integer()) {
        int l = j.get<int>();
        if (l < 0 || l >= Layers::kCount) Fail(key, "layer " + std::to_string(l) + " is outside 0..31");
        return l;
    }
    if (j.is_string()) {
        // A negative result is taken to mean that the name is unknown.
        int l = Layers::NameToLayer(j.get<std::string>());
        if (l < 0) Fail(key, "no layer is named \"" + j.get<std::string>() + "\"");
        return l;
    }
    Fail(key, std::string("expected a layer name or number, got ") + TypeName(j));
}

ContentReader ContentReader::Object(std::string_view key) const {
    const Json& j = Need(key);
    if (!j.is_object()) Fail(key, std::string("expected an object, got ") + TypeName(j));
    // The nested reader keeps its own record of used fields, so it needs its own Finish call;
    // finishing the outer one does not check inside it.
    return ContentReader(j, file_, path_.empty() ? std::string(key) : path_ + "." + std::string(key), ctx_);
}

// An absent field gives an empty list, the same as an empty array. Entries must be objects, and
// their index goes into the path, so an error reads like "objects[0].components[2].type".
std::vector<ContentReader> ContentReader::Array(std::string_view key) const {
    std::vector<ContentReader> out;
    if (!Has(key)) return out;
    const Json& j = Need(key);
    if (!j.is_array()) Fail(key, std::string("expected an array, got ") + TypeName(j));
    std::string base = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_object()) Fail(key, "entry " + std::to_string(i) + " is not an object");
        out.emplace_back(j[i], file_, base + "[" + std::to_string(i) + "]", ctx_);
    }
    return out;
}

std::vector<float> ContentReader::FloatArray(std::string_view key) const {
    std::vector<float> out;
    if (!Has(key)) return out;
    const Json& j = Need(key);
    if (!j.is_array()) Fail(key, std::string("expected an array, got ") + TypeName(j));
    for (auto& v : j) {
        if (!v.is_number()) Fail(key, "expected numbers only");
        out.push_back(v.get<float>());
    }
    return out;
}

std::vector<std::string> ContentReader::StringArray(std::string_view key) const {
    std::vector<std::string> out;
    if (!Has(key)) return out;
    const Json& j = Need(key);
    if (!j.is_array()) Fail(key, std::string("expected an array, got ") + TypeName(j));
    for (auto& v : j) {
        if (!v.is_string()) Fail(key, "expected strings only");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Records the reference instead of looking it up, as the target may come later in the file.
// "#door" is stored as the id "door" with the place it was read, for Resolve's error message. An
// optional reference may be absent or null, but once an id is given it has to exist.
void ContentReader::RefObject(std::string_view key, std::function<void(GameObject*)> assign,
                              bool required) const {
    if (!Has(key)) {
        if (required) Fail(key, "missing");
        return;
    }
    const Json& j = Need(key);
    if (j.is_null() && !required) return;
    if (!j.is_string() || j.get<std::string>().size() < 2 || j.get<std::string>()[0] != '#')
        Fail(key, "expected a reference \"#id\"");
    if (!ctx_) Fail(key, "references are not allowed here");
    ctx_->refs.push_back({j.get<std::string>().substr(1), Where(key), required, std::move(assign)});
}

// Call it after the last read. A misspelt optional field, say "positon", silently gives the
// fallback when read and is caught here.
void ContentReader::Finish() const {
    for (auto& [k, v] : block_.items())
        if (!used_.count(k)) Fail(k, "unknown field");
}

// ---- Content ----

Content::Content(App& app, std::string dir) : app_(app), dir_(std::move(dir)) {
    // Without a folder, or without the build list, the App simply has no scene names. A bad list
    // is logged rather than thrown, so construction goes on, and names read before the bad entry
    // stay.
    if (dir_.empty()) return;
    std::string build = dir_ + "/scenes/build.json";
    std::error_code ec;
    if (!fs::exists(build, ec)) return;
    try {
        Json j = ParseFile(build);
        if (!j.is_array()) throw ContentError(build + ": expected an array of scene names");
        for (auto& n : j) {
            if (!n.is_string()) throw ContentError(build + ": expected an array of scene names");
            sceneNames_.push_back(n.get<std::string>());
        }
    } catch (const ContentError& e) {
        app_.log().Error(e.what());
    }
}

Content::~Content() = default;

std::optional<std::string> Content::ReadText(std::string_view name) const {
    // A name is a single file name: one with a slash or two dots in a row is refused, even "a..b".
    if (dir_.empty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return std::nullopt;
    std::string base = dir_ + "/resources/" + std::string(name);
    // The exact name wins over the one with ".txt" added, so "intro" is tried before "intro.txt".
    if (auto t = ReadFile(base)) return t;
    return ReadFile(base + ".txt");
}

std::string Content::ScenePath(std::string_view sceneName) const {
    return dir_ + "/scenes/" + std::string(sceneName) + ".json";
}

void Content::IndexTemplates() {
    if (indexed_) return;
    // Set before the work, so the folder is scanned once even if it turns out to be missing or
    // faulty. Templates added to the folder later are not picked up.
    indexed_ = true;
    if (dir_.empty()) return;
    std::error_code ec;
    fs::path folder = fs::path(dir_) / "templates";
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified. Sorting makes the same file win each time two define one
    // name, since the first definition is kept.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::string file = f.string();
        try {
            Json j = ParseFile(file);
            if (!j.is_object() || !j.contains("templates") || !j["templates"].is_object())
                throw ContentError(file + ": expected {\"templates\": {...}}");
            for (auto& [name, body] : j["templates"].items()) {
                if (templates_.count(name)) {
                    indexErrors_.push_back(file + ": templates." + name + ": already defined in " +
                                           templates_[name].file);
                    continue;
                }
                templates_[name] = {file, body};
            }
        } catch (const ContentError& e) {
            // A faulty file is skipped and the rest are still indexed. The messages are kept
            // because Validate returns them too.
            indexErrors_.push_back(e.what());
        }
    }
    for (auto& e : indexErrors_) app_.log().Error(e);
}

bool Content::HasTemplate(std::string_view name) {
    IndexTemplates();
    return templates_.count(name) != 0;
}

std::vector<std::string> Content::TemplateNames() {
    IndexTemplates();
    std::vector<std::string> out;
    for (auto& [k, v] : templates_) out.push_back(k);
    return out;
}

// Returns the cached template object, building it on first request. An unknown name is logged and
// gives null, but a template that fails to build throws. Failures are not cached, so the next
// request tries again.
GameObject* Content::Prefab(std::string_view name) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
    IndexTemplates();
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        app_.log().Error("no template named \"" + std::string(name) + "\"");
        return nullptr;
    }
    // The set holds the templates being built further up the call chain. If A contains B and B
    // contains A, the inner request for A finds its name here and throws instead of recursing
    // without end.
    if (building_.count(name)) {
        throw ContentError(it->second.file + ": templates." + std::string(name) + ": uses itself");
    }
    building_.insert(std::string(name));
    // Each template gets its own context, so its ids are separate from those of the scene or
    // template that uses it.
    BuildContext ctx;
    ctx.content = this;
    ctx.file = it->second.file;
    GameObject* root = nullptr;
    try {
        root = BuildObject(it->second.json, "templates." + std::string(name), nullptr, ctx);
        Resolve(ctx);
    } catch (const ContentError& e) {
        // The name must come out on failure as well, or a later attempt would wrongly report that
        // the template uses itself.
        building_.erase(std::string(name));
        // Root is set only if BuildObject finished and Resolve then failed; a failure inside
        // BuildObject has already destroyed its own tree.
        if (root) app_.DestroyNow(root);
        throw;
    }
    building_.erase(std::string(name));
    // Marks the whole tree, not just the root, because object searches test the flag on each
    // object separately. Scene -1 detaches it from the scene that was active while it was built.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->prefab_ = true;
        g->scene_ = -1;
        for (auto* ch : g->transform().children()) stack.push_back(&ch->gameObject());
    }
    prefabs_[std::string(name)] = root;
    return root;
}

// The boundary where content errors stop: callers get null for an unknown template as well as for
// a broken one, and the reason is in the log.
GameObject* Content::Instantiate(std::string_view templateName, Transform* parent) {
    try {
        GameObject* p = Prefab(templateName);
        return p ? app_.Instantiate(*p, parent) : nullptr;
    } catch (const ContentError& e) {
        app_.log().Error(e.what());
        return nullptr;
    }
}

GameObject* Content::Instantiate(std::string_view templateName, const glm::vec3& position,
                                 const glm::quat& rotation, Transform* parent) {
    try {
        GameObject* p = Prefab(templateName);
        return p ? app_.Instantiate(*p, position, rotation, parent) : nullptr;
    } catch (const ContentError& e) {
        app_.log().Error(e.what());
        return nullptr;
    }
}

// Builds one object and, by recursion, its children. It starts from either a clone of a template
// or a new staged object, then applies the fields on top. Ids and references go into ctx, which is
// shared by the whole tree, so the result is not complete until Resolve has run.
GameObject* Content::BuildObject(const Json& j, const std::string& path, Transform* parent,
                                 BuildContext& ctx) {
    ContentReader r(j, ctx.file, path, &ctx);
    GameObject* o = nullptr;
    if (r.Has("template")) {
        std::string t = r.String("template");
        // Tested before Prefab is called, so the error names the place that uses the template.
        if (!HasTemplate(t)) r.Fail("template", "no template named \"" + t + "\"");
        GameObject* prefab = Prefab(t);
        if (!prefab) r.Fail("template", "template \"" + t + "\" could not be built");
        CloneMap map;
        o = app_.CloneTree(*prefab, parent, map);
        // Moves references inside the clone from the template's objects to their copies. Without
        // it the clone would act on the template.
        app_.RemapTree(o, map);
        if (r.Has("name")) o->SetName(r.String("name"));
    } else {
        o = app_.NewObject(r.String("name", "GameObject"));
        // Staged objects wait for Release before their lifecycle runs, so components do not wake
        // up half filled in.
        o->staged_ = true;
        o->scene_ = app_.scenes().GetActiveScene().handle;
        if (parent) {
            // The link has two sides, and both are set here: the child's parent and the parent's
            // child list.
            o->transform().parent_ = parent;
            parent->children_.push_back(&o->transform());
        }
    }
    try {
        if (r.Has("id")) {
            std::string id = r.String("id");
            // Ids are unique across everything built with one context, such as all the objects of
            // a scene file.
            if (ctx.ids.count(id)) r.Fail("id", "\"" + id + "\" is used twice");
            ctx.ids[id] = o;
        }
        // The object's current values serve as fallbacks from here on, so an object made from a
        // template keeps whatever its JSON does not mention.
        o->activeSelf_ = r.Bool("active", o->activeSelf_);
        o->SetLayer(r.Layer("layer", o->layer()));
        o->tag = r.String("tag", o->tag);
        Transform& t = o->transform();
        t.localPosition = r.Vec3("position", t.localPosition);
        if (r.Has("rotation")) t.localRotation = QuatFromEuler(r.Vec3("rotation"));
        t.localScale = r.Vec3("scale", t.localScale);
        for (auto& block : r.Array("components")) {
            std::string type = block.String("type");
            const ComponentFactory* f = ComponentKinds::Find(type);
            if (!f) block.Fail("type", "no component kind \"" + type + "\" is registered");
            (*f)(*o, block);
            // Runs after the factory has read its fields, so a field the component kind does not
            // know is an error.
            block.Finish();
        }
        if (r.Has("children")) {
            const Json& ch = r.Raw("children");
            if (!ch.is_array()) r.Fail("children", "expected an array");
            for (std::size_t i = 0; i < ch.size(); ++i)
                BuildObject(ch[i], path + ".children[" + std::to_string(i) + "]", &o->transform(), ctx);
        }
        r.Finish();
    } catch (...) {
        // Only the root destroys the tree. Children are already linked to their parent, so a
        // nested failure passes up through each level and the root's call covers them all.
        if (!parent) app_.DestroyNow(o);
        throw;
    }
    return o;
}

// Runs once the whole tree exists. References are assigned before the afterBuild callbacks, so
// those can rely on them. On an unknown id it throws with some references already assigned, and
// the callers then destroy what was built.
void Content::Resolve(BuildContext& ctx) {
    for (auto& ref : ctx.refs) {
        auto it = ctx.ids.find(ref.id);
        if (it == ctx.ids.end()) throw ContentError(ref.where + ": no object has the id \"" + ref.id + "\"");
        ref.assign(it->second);
    }
    ctx.refs.clear();
    for (auto& f : ctx.afterBuild) f();
    ctx.afterBuild.clear();
}

std::vector<GameObject*> Content::BuildObjects(const Json& objects, const std::string& file,
                                               std::string_view path) {
    if (!objects.is_array()) throw ContentError(file + ": " + std::string(path) + ": expected an array");
    // One context serves the whole list, so an object under one root can refer to an id under
    // another.
    BuildContext ctx;
    ctx.content = this;
    ctx.file = file;
    std::vector<GameObject*> roots;
    try {
        for (std::size_t i = 0; i < objects.size(); ++i)
            roots.push_back(
                BuildObject(objects[i], std::string(path) + "[" + std::to_string(i) + "]", nullptr, ctx));
        Resolve(ctx);
    } catch (...) {
        // Holds the roots finished so far; the one that failed has destroyed itself and was not
        // added.
        for (auto* r : roots) app_.DestroyNow(r);
        throw;
    }
    return roots;
}

// Builds every indexed template and every listed scene and collects the errors instead of stopping
// at the first. Each template or scene reports its first problem, so fixing one may reveal
// another, and a broken template shows up again for the scenes that use it.
std::vector<std::string> Content::Validate() {
    std::vector<std::string> problems;
    IndexTemplates();
    problems.insert(problems.end(), indexErrors_.begin(), indexErrors_.end());
    for (auto& [name, src] : templates_) {
        try {
            Prefab(name);
        } catch (const ContentError& e) {
            problems.push_back(e.what());
        }
    }
    for (auto& scene : sceneNames_) {
        std::string path = ScenePath(scene);
        try {
            Json doc = ParseFile(path);
            if (!doc.is_object() || !doc.contains("objects"))
                throw ContentError(path + ": expected {\"objects\": [...]}");
            // Scene objects are built just to be checked and are destroyed at once, without being
            // released. Templates built on the way stay in the cache.
            for (auto* r : BuildObjects(doc["objects"], path, "objects")) app_.DestroyNow(r);
        } catch (const ContentError& e) {
            problems.push_back(e.what());
        }
    }
    return problems;
}

}  // namespace engine
