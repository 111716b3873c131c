#pragma once
// Resources: files the game ships in its assets folder (scenes/, prefabs/, data assets).
//
// Every path is relative to the assets folder and may not leave it: absolute paths, ".."
// steps and symbolic links that point outside are refused with a logged error.
// The folder is, in order: SetAssetsRoot(), $SWEETSHOP_ASSETS, <executable>/../share/sweetshop/
// assets, <executable>/../assets, <executable>/../../assets, ./assets.

#include <filesystem>
#include <optional>
#include <string_view>

namespace sweetshop {

class GameObject;
class Scene;

namespace Resources {

void SetAssetsRoot(const std::filesystem::path& root);
std::filesystem::path AssetsRoot();
// The file inside the assets folder, or nullopt (logged) when the path would leave it.
std::optional<std::filesystem::path> Resolve(std::string_view relativePath);
// The prefab template "prefabs/<name>.json", loaded once per scene; nullptr (logged) when it
// is missing or broken. Templates are never active; copy them with Scene::Instantiate.
GameObject* Load(Scene& scene, std::string_view name);

}  // namespace Resources
}  // namespace sweetshop
