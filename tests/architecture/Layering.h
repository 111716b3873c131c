#pragma once
// The include rules of the source tree, and the checker that holds every #include line of
// src/, apps/ and bench/ to them. The rules themselves are the tables in Layering.cpp;
// docs/architecture.md draws them.

#include <filesystem>
#include <string>
#include <vector>

namespace sweetshop::test {

struct SourceFile {
  std::string path;  // from the source root, '/' separators: "src/shop/MoneyArea.cpp"
  std::string text;
};

// One line per broken rule, in file order:
//   <path>:<line>: #include "<header>" breaks "<rule>"
//   <path>: folder "<folder>" has no row in the layering table
// Empty when every file keeps the rules.
std::vector<std::string> CheckLayering(const std::vector<SourceFile>& files);

// Every C++ source and header under root/src, root/apps and root/bench, sorted by path.
std::vector<SourceFile> ReadSourceTree(const std::filesystem::path& root);

}  // namespace sweetshop::test
