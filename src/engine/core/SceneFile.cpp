#include "engine/core/SceneFile.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace sweetshop {
namespace {

constexpr std::array<std::string_view, 9> kObjectKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children", "prefab"};

// How deep arrays and objects may nest in a file, and objects in the scene a file builds
// (prefab copies included), and prefabs inside prefabs while loading. Real levels nest objects
// a handful of levels and field values two or three; 256 is far above anything written by
// hand, yet keeps every recursive walk over a document or an object tree (copying JSON,
// building, activating, copying and destroying objects) well inside the stack, sanitizer
// builds included. Thousands of levels would overflow it.
constexpr int kMaxNesting = 256;
constexpr std::string_view kTooDeep = "nested deeper than 256 levels";
static_assert(kMaxNesting == 256, "kTooDeep names the limit");

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where `text` opens an array or object more than `limit` levels deep, if it does. Brackets
// inside strings do not count. Checked before parsing, so nothing ever walks such a document.
std::optional<std::size_t> FindTooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;  // the escaped character, a quote perhaps
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// The document, or nullopt with the problem ("not valid JSON: ...", or nested too deep) in
// `error`.
std::optional<Json> ParseJson(std::string_view text, std::string& error) {
  if (std::optional<std::size_t> at = FindTooDeep(text, kMaxNesting)) {
    const std::string_view before = text.substr(0, *at);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? *at + 1 : *at - lineStart;
    error = std::string(kTooDeep) + " (line " +
            std::to_string(std::count(before.begin(), before.end(), '\n') + 1) + ", column " +
            std::to_string(column) + ")";
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the id.
    std::string_view what = e.what();
    if (std::size_t close = what.find("] "); close != std::string_view::npos)
      what.remove_prefix(close + 2);
    error = "not valid JSON: " + std::string(what);
    return std::nullopt;
  } catch (const Json::exception& e) {
    // The parser's other refusal: a number a double cannot hold ("1e400"), reported as
    // "... number overflow parsing '1e400'".
    std::string_view what = e.what();
    if (std::size_t quote = what.find('\''); quote != std::string_view::npos) {
      error = "a number beyond the range of a double: " + std::string(what.substr(quote));
    } else {
      error = "not valid JSON: " + std::string(what);
    }
    return std::nullopt;
  }
}

// Levels from `root` down to its deepest descendant (1 for an object without children).
int SubtreeHeight(const GameObject& root) {
  int height = 0;
  std::vector<std::pair<const Transform*, int>> stack{{&root.transform(), 1}};
  while (!stack.empty()) {
    auto [t, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    for (const Transform* child : t->children()) stack.emplace_back(child, level + 1);
  }
  return height;
}

std::string JoinPath(const std::string& parentPath, const std::string& name) {
  return parentPath.empty() ? name : parentPath + "/" + name;
}

// Shared data assets (the item catalogue), one copy per scene and name.
class AssetLibrary final : public SceneSystem {
 public:
  explicit AssetLibrary(Scene&) {}
  std::unordered_map<std::string, std::pair<std::type_index, std::shared_ptr<void>>> assets;
  std::unordered_map<std::string, Ref<GameObject>> prefabs;
  std::vector<std::string> loading;  // prefabs being built, to refuse cycles
};

class Builder final : public ReferenceResolver {
 public:
  Builder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

  // Pass 1: objects and components, no fields yet. `level` is the object's depth in the
  // scene, 1 at the top.
  GameObject* BuildObject(const Json& spec, Transform* parent, bool asTemplateRoot,
                          const std::string& parentPath, int level = 1) {
    if (!spec.is_object()) throw Fail(parentPath, "an object entry must be a JSON object");
    std::string name;
    if (auto it = spec.find("name"); it != spec.end()) {
      if (!it->is_string()) throw Fail(parentPath, "'name' must be a string");
      name = it->get<std::string>();
    }
    GameObject* object = nullptr;
    std::string path;
    if (auto it = spec.find("prefab"); it != spec.end()) {
      if (!it->is_string()) throw Fail(JoinPath(parentPath, name), "'prefab' must be a string");
      const std::string prefabName = it->get<std::string>();
      const std::string entryPath = JoinPath(parentPath, name.empty() ? prefabName : name);
      GameObject* prefab = ResolvePrefabOrThrow(prefabName, entryPath);
      // Each file is checked on its own; copies stack their prefabs' hierarchies.
      if (level - 1 + SubtreeHeight(*prefab) > kMaxNesting)
        throw Fail(entryPath, "objects " + std::string(kTooDeep));
      object = scene_.Instantiate(*prefab, parent);
      if (!object) throw Fail(entryPath, "cannot copy prefab '" + prefabName + "'");
      if (!name.empty()) object->SetName(name);
    } else {
      if (name.empty()) throw Fail(parentPath, "an object needs a 'name'");
      if (level > kMaxNesting)
        throw Fail(JoinPath(parentPath, name), "objects " + std::string(kTooDeep));
      object =
          asTemplateRoot ? scene_.CreateTemplate(name) : scene_.CreateObject(name, parent, true);
    }
    if (!parent) roots_.push_back(object);
    path = JoinPath(parentPath, object->name());
    for (const auto& [key, value] : spec.items()) {
      if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end())
        throw Fail(path, "unknown key '" + key + "'");
    }
    // The object's own keys read like fields: FieldReader names the key in its errors.
    try {
      FieldReader keys(spec, *this, /*partial=*/true);
      std::string tag = object->tag();
      keys("tag", tag);
      object->SetTag(tag);
      if (spec.contains("active")) {
        bool active = true;
        keys("active", active);
        activeFlags_.emplace_back(object, active);
      }
      Transform& t = object->transform();
      glm::vec3 position = t.localPosition();
      glm::quat rotation = t.localRotation();
      glm::vec3 scale = t.localScale();
      keys("position", position);
      keys("rotation", rotation);
      keys("scale", scale);
      t.SetLocalPosition(position);
      t.SetLocalRotation(rotation);
      t.SetLocalScale(scale);
    } catch (const FieldError& e) {
      throw Fail(path, e.what());
    }
    if (auto it = spec.find("components"); it != spec.end()) {
      if (!it->is_array()) throw Fail(path, "'components' must be an array");
      for (const Json& componentSpec : *it) BuildComponent(componentSpec, *object, path);
    }
    if (auto it = spec.find("children"); it != spec.end()) {
      if (!it->is_array()) throw Fail(path, "'children' must be an array");
      for (const Json& child : *it)
        BuildObject(child, &object->transform(), false, path, level + 1);
    }
    return object;
  }

  // Pass 2: fields, now that every object of the file exists.
  void ReadFields() {
    for (auto& pending : pendingFields_) {
      Component* component = pending.component.Get();
      if (!component) continue;
      try {
        if (pending.classKeyIsType) {
          // "type" named the class; it is never a field then (a class may have a field of
          // that name, which only the "component" form can set).
          Json fields = *pending.spec;
          fields.erase("type");
          FieldReader reader(fields, *this);
          component->info()->read(*component, reader);
          reader.RejectUnknown({"enabled"});
        } else {
          FieldReader reader(*pending.spec, *this);
          component->info()->read(*component, reader);
          reader.RejectUnknown({"component", "enabled"});
        }
      } catch (const FieldError& e) {
        throw Fail(pending.path,
                   "component '" + std::string(component->typeName()) + "': " + e.what());
      }
    }
  }

  void ApplyActiveFlags() {
    for (auto& [ref, active] : activeFlags_)
      if (GameObject* o = ref.Get()) o->SetActive(active);
  }

  void Rollback() {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
      if (GameObject* o = it->Get()) scene_.DestroyImmediate(o);
    roots_.clear();
  }

  std::vector<GameObject*> Roots() const {
    std::vector<GameObject*> out;
    for (const auto& r : roots_)
      if (GameObject* o = r.Get()) out.push_back(o);
    return out;
  }

  // ReferenceResolver
  GameObject* ResolvePath(std::string_view path) override {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (const auto& root : roots_) {
      GameObject* o = root.Get();
      if (!o || o->name() != head) continue;
      if (Transform* t = o->transform().Find(rest)) return &t->gameObject();
    }
    return nullptr;
  }

  GameObject* ResolvePrefab(std::string_view name) override {
    GameObject* prefab = Resources::Load(scene_, name);
    if (!prefab) throw FieldError("prefab '" + std::string(name) + "' cannot be loaded");
    return prefab;
  }

  std::shared_ptr<void> ResolveAsset(std::string_view name, const std::type_info& type,
                                     std::shared_ptr<void> (*load)(const Json&,
                                                                   ReferenceResolver&)) override {
    AssetLibrary& library = scene_.System<AssetLibrary>();
    std::string key(name);
    if (auto it = library.assets.find(key); it != library.assets.end()) {
      if (it->second.first != std::type_index(type))
        throw FieldError("asset '" + key + "' is already loaded as another type");
      return it->second.second;
    }
    auto file = Resources::Resolve(key + ".json");
    if (!file) throw FieldError("asset '" + key + "' is outside the assets folder");
    std::string error;
    auto text = ReadFileText(*file, &error);
    if (!text) throw FieldError("asset '" + key + "' cannot be read: " + error);
    std::string parseError;
    std::optional<Json> parsed = ParseJson(*text, parseError);
    if (!parsed) throw FieldError("asset '" + key + "': " + parseError);
    const Json& data = *parsed;
    std::shared_ptr<void> asset;
    try {
      asset = load(data, *this);
    } catch (const FieldError& e) {
      throw FieldError("asset '" + key + "': " + e.what());
    }
    library.assets.emplace(key, std::make_pair(std::type_index(type), asset));
    return asset;
  }

  LoadError Fail(const std::string& objectPath, const std::string& what) const {
    return LoadError(file_ + ": object '" +
                     (objectPath.empty() ? std::string("<top>") : objectPath) + "': " + what);
  }

 private:
  struct PendingFields {
    Ref<Component> component;
    const Json* spec;
    std::string path;
    bool classKeyIsType = true;  // the class was named by "type" rather than "component"
  };

  GameObject* ResolvePrefabOrThrow(const std::string& name, const std::string& path) {
    try {
      return ResolvePrefab(name);
    } catch (const FieldError& e) {
      throw Fail(path, e.what());
    }
  }

  void BuildComponent(const Json& spec, GameObject& object, const std::string& path) {
    if (!spec.is_object()) throw Fail(path, "a component entry must be a JSON object");
    // The class is named by "type", or by "component" for a class that has a field called
    // "type" (a cabinet's kind of good): that form leaves "type" to the field.
    auto typeIt = spec.find("component");
    const bool classKeyIsType = typeIt == spec.end();
    if (classKeyIsType) typeIt = spec.find("type");
    if (typeIt == spec.end() || !typeIt->is_string())
      throw Fail(path, "a component entry needs a 'type' string");
    std::string type = typeIt->get<std::string>();
    const ComponentInfo* info = ComponentRegistry::Find(type);
    if (!info) throw Fail(path, "unknown component '" + type + "'");
    // Each entry claims one component: on a prefab copy, the copy's first unclaimed one of
    // the class (the entry overrides its fields), else a new one.
    Component* component = nullptr;
    for (const auto& existing : object.components()) {
      if (existing->info() == info && !IsClaimed(existing.get())) {
        component = existing.get();
        break;
      }
    }
    if (!component) component = object.AddComponent(info->create(), info->executionOrder, info);
    claimed_.push_back(component);
    if (auto it = spec.find("enabled"); it != spec.end()) {
      if (!it->is_boolean())
        throw Fail(path, "component '" + type + "': 'enabled' must be true or false");
      component->SetEnabled(it->get<bool>());
    }
    pendingFields_.push_back({component, &spec, path, classKeyIsType});
  }

  bool IsClaimed(const Component* c) const {
    return std::find(claimed_.begin(), claimed_.end(), c) != claimed_.end();
  }

  Scene& scene_;
  std::string file_;
  std::vector<Ref<GameObject>> roots_;
  std::vector<PendingFields> pendingFields_;
  std::vector<std::pair<Ref<GameObject>, bool>> activeFlags_;
  std::vector<const Component*> claimed_;
};

SceneLoadResult Build(Scene& scene, std::string_view text, std::string_view label,
                      bool asTemplate) {
  SceneLoadResult result;
  std::string parseError;
  std::optional<Json> parsed = ParseJson(text, parseError);
  if (!parsed) {
    result.error = std::string(label) + ": " + parseError;
    return result;
  }
  const Json& document = *parsed;
  Builder builder(scene, std::string(label));
  scene.BeginActivationBatch();
  try {
    if (!document.is_object())
      throw LoadError(std::string(label) + ": the file must hold a JSON object");
    for (const auto& [key, value] : document.items())
      if (key != "objects")
        throw LoadError(std::string(label) + ": unknown top-level key '" + key + "'");
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array())
      throw LoadError(std::string(label) + ": 'objects' must be an array");
    if (asTemplate && objects->size() != 1)
      throw LoadError(std::string(label) + ": a prefab holds exactly one top-level object");
    for (const Json& spec : *objects) builder.BuildObject(spec, nullptr, asTemplate, "");
    builder.ReadFields();
    builder.ApplyActiveFlags();
  } catch (const std::exception& e) {
    builder.Rollback();
    scene.EndActivationBatch(false);
    result.error = e.what();
    return result;
  }
  result.roots = builder.Roots();
  result.ok = true;
  scene.EndActivationBatch(true);
  return result;
}

}  // namespace

namespace SceneFile {

SceneLoadResult Load(Scene& scene, const std::filesystem::path& file) {
  std::string error;
  auto text = ReadFileText(file, &error);
  if (!text) {
    SceneLoadResult result;
    result.error = file.string() + ": cannot read: " + error;
    return result;
  }
  return LoadText(scene, *text, file.string());
}

SceneLoadResult LoadText(Scene& scene, std::string_view text, std::string_view fileLabel) {
  return Build(scene, text, fileLabel, false);
}

SceneLoadResult LoadTemplate(Scene& scene, std::string_view text, std::string_view fileLabel) {
  return Build(scene, text, fileLabel, true);
}

namespace {
bool LoadNamed(Scene& scene, const std::string& name) {
  auto file = Resources::Resolve("scenes/" + name + ".json");
  if (!file) return false;
  SceneLoadResult result = Load(scene, *file);
  if (!result.ok) Log::Error("scene: {}", result.error);
  return result.ok;
}
}  // namespace

void SwitchTo(Scene& scene, std::string name, std::function<void()> then) {
  scene.AtEndOfFrame([&scene, name = std::move(name), then = std::move(then)] {
    scene.UnloadSceneObjects();
    LoadNamed(scene, name);
    if (then) then();
  });
}

std::shared_ptr<AsyncLoad> SwitchToAsync(Scene& scene, std::string name) {
  auto state = std::make_shared<AsyncLoad>();
  scene.AtEndOfFrame([&scene, name = std::move(name), state] {
    scene.UnloadSceneObjects();
    state->progress = 0.5f;
    // The load itself happens one frame later, so callers see progress move.
    scene.timeline().After(0.0, [&scene, name, state] {
      scene.AtEndOfFrame([&scene, name, state] {
        state->ok = LoadNamed(scene, name);
        state->progress = 1.0f;
        state->done = true;
      });
    });
  });
  return state;
}

}  // namespace SceneFile

namespace Resources {
namespace {
std::filesystem::path gAssetsRoot;
}  // namespace

void SetAssetsRoot(const std::filesystem::path& root) {
  gAssetsRoot = root;
}

std::filesystem::path AssetsRoot() {
  if (!gAssetsRoot.empty()) return gAssetsRoot;
  if (const char* env = std::getenv("SWEETSHOP_ASSETS"); env && *env) return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path dir = exe.parent_path();
    for (const auto& candidate : {dir / "../share/sweetshop/assets", dir / "../assets",
                                  dir / "../../assets", dir / "../../../assets"}) {
      if (std::filesystem::is_directory(candidate / "scenes", ec))
        return std::filesystem::weakly_canonical(candidate, ec);
    }
  }
  return std::filesystem::current_path(ec) / "assets";
}

std::optional<std::filesystem::path> Resolve(std::string_view relativePath) {
  std::filesystem::path relative(relativePath);
  if (relativePath.empty() || relative.is_absolute()) {
    Log::Error("resources: '{}' is not a path inside the assets folder", relativePath);
    return std::nullopt;
  }
  for (const auto& part : relative) {
    if (part == "..") {
      Log::Error("resources: '{}' may not leave the assets folder", relativePath);
      return std::nullopt;
    }
  }
  std::error_code ec;
  std::filesystem::path root = std::filesystem::weakly_canonical(AssetsRoot(), ec);
  std::filesystem::path full = std::filesystem::weakly_canonical(root / relative, ec);
  auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (ec || rootEnd != root.end()) {
    Log::Error("resources: '{}' resolves outside the assets folder", relativePath);
    return std::nullopt;
  }
  return full;
}

GameObject* Load(Scene& scene, std::string_view name) {
  AssetLibrary& library = scene.System<AssetLibrary>();
  std::string key(name);
  if (auto it = library.prefabs.find(key); it != library.prefabs.end()) {
    if (GameObject* cached = it->second.Get()) return cached;
  }
  if (std::find(library.loading.begin(), library.loading.end(), key) != library.loading.end()) {
    Log::Error("resources: prefab '{}' refers to itself while loading", key);
    return nullptr;
  }
  // Each prefab loads the ones it names inside its own load.
  if (library.loading.size() >= static_cast<std::size_t>(kMaxNesting)) {
    Log::Error("resources: prefab '{}': prefabs {}", key, kTooDeep);
    return nullptr;
  }
  auto file = Resolve("prefabs/" + key + ".json");
  if (!file) return nullptr;
  std::string error;
  auto text = ReadFileText(*file, &error);
  if (!text) {
    Log::Error("resources: prefab '{}' cannot be read: {}", key, error);
    return nullptr;
  }
  library.loading.push_back(key);
  SceneLoadResult result = SceneFile::LoadTemplate(scene, *text, file->string());
  library.loading.pop_back();
  if (!result.ok) {
    Log::Error("resources: {}", result.error);
    return nullptr;
  }
  GameObject* root = result.roots.front();
  library.prefabs[key] = root;
  return root;
}

}  // namespace Resources
}  // namespace sweetshop
