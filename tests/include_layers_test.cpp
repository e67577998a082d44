// The layers as the includes draw them: every #include "..." of a layer's
// sources names a file of its own layer or of one below it, and no file of the
// repository reaches itself through its includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first; a file may include headers of its own layer and those before it.
const std::vector<std::string> kLayers = {"platform", "life", "formats", "ui", "view", "panels", "app"};
// Above every layer: they may include anything, but take part in no cycle either.
const std::vector<std::string> kOthers = {"tests", "bench", "fuzz"};

int LayerOf(const std::string& path) {
  const std::string top = path.substr(0, path.find('/'));
  const auto it = std::find(kLayers.begin(), kLayers.end(), top);
  return it == kLayers.end() ? -1 : int(it - kLayers.begin());
}

struct Include {
  std::string file;  // relative to the source tree
  int line = 0;
  std::string text;  // the whole line, as written
  std::string target;
};

// Every #include "..." line of the repository's sources.
std::vector<Include> ReadIncludes(const fs::path& root) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> folders = kLayers;
  folders.insert(folders.end(), kOthers.begin(), kOthers.end());
  std::vector<Include> found;
  for (const std::string& folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string text;
      for (int n = 1; std::getline(in, text); ++n) {
        std::smatch m;
        if (std::regex_search(text, m, quoted)) found.push_back({rel, n, text, m[1]});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Include& a, const Include& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; });
  return found;
}

std::string Where(const Include& i) { return i.file + ":" + std::to_string(i.line) + ": " + i.text; }

// The includes of a layer's file that reach a higher layer or a folder that is no layer.
std::vector<std::string> UpwardIncludes(const std::vector<Include>& includes) {
  std::vector<std::string> wrong;
  for (const Include& i : includes) {
    if (LayerOf(i.file) < 0) continue;
    const int to = LayerOf(i.target);
    if (to < 0)
      wrong.push_back(Where(i) + "  (not a layer's header)");
    else if (to > LayerOf(i.file))
      wrong.push_back(Where(i) + "  (" + kLayers[size_t(LayerOf(i.file))] + "/ includes " + kLayers[size_t(to)] +
                      "/, a higher layer)");
  }
  return wrong;
}

// One cycle among the files, as the include lines that close it; empty when there is none.
std::vector<std::string> IncludeCycle(const std::vector<Include>& includes) {
  std::map<std::string, std::vector<const Include*>> edges;
  for (const Include& i : includes) edges[i.file].push_back(&i);
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<const Include*> path;
  std::vector<std::string> cycle;
  const auto visit = [&](const auto& self, const std::string& file) -> bool {
    state[file] = 1;
    for (const Include* e : edges[file]) {
      path.push_back(e);
      if (state[e->target] == 1) {
        // The cycle is the part of the path from the first include out of its target.
        auto from = std::find_if(path.begin(), path.end(), [&](const Include* p) { return p->file == e->target; });
        for (; from != path.end(); ++from) cycle.push_back(Where(**from));
        return true;
      }
      if (state[e->target] == 0 && self(self, e->target)) return true;
      path.pop_back();
    }
    state[file] = 2;
    return false;
  };
  for (const auto& [file, out] : edges)
    if (state[file] == 0 && visit(visit, file)) break;
  return cycle;
}

// Each engine's folder keeps its internals: a layer's file outside it may include only the headers named here
// (the kernel is shared by the engines, inside life/).
struct EngineFolder {
  std::string folder;
  std::vector<std::string> open;  // headers others may include
  bool lifeOnly;                  // only life/'s files may include them
};
const std::vector<EngineFolder> kEngineFolders = {
    {"life/list/", {"life/list/list_engine.h"}, true},
    {"life/tiles/", {"life/tiles/tiles_engine.h"}, true},
    {"life/hash/", {"life/hash/hash_engine.h", "life/hash/tree.h", "life/hash/plane.h"}, false},
    {"life/kernel/", {"life/kernel/tile_rows.h"}, true},
};

// The includes of a layer's file that reach into an engine folder not its own.
std::vector<std::string> EngineInternalIncludes(const std::vector<Include>& includes) {
  std::vector<std::string> wrong;
  for (const Include& i : includes) {
    if (LayerOf(i.file) < 0) continue;
    for (const EngineFolder& e : kEngineFolders) {
      if (i.target.rfind(e.folder, 0) != 0 || i.file.rfind(e.folder, 0) == 0) continue;
      const bool open = std::find(e.open.begin(), e.open.end(), i.target) != e.open.end();
      if (!open)
        wrong.push_back(Where(i) + "  (an internal header of " + e.folder + ")");
      else if (e.lifeOnly && i.file.rfind("life/", 0) != 0)
        wrong.push_back(Where(i) + "  (" + e.folder + " is seen only from life/: use life/world.h)");
    }
  }
  return wrong;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::ostringstream out;
  for (const std::string& l : lines) out << "\n  " << l;
  return out.str();
}

TEST(IncludeLayers, NoFileIncludesAHigherLayer) {
  const std::vector<Include> includes = ReadIncludes(LIFEPLANE_SOURCE_DIR);
  ASSERT_GT(includes.size(), 100u) << "the sources were not found under " << LIFEPLANE_SOURCE_DIR;
  const std::vector<std::string> wrong = UpwardIncludes(includes);
  EXPECT_TRUE(wrong.empty()) << "includes against the layers:" << Lines(wrong);
}

TEST(IncludeLayers, NoFileReachesIntoAnotherEnginesFolder) {
  const std::vector<std::string> wrong = EngineInternalIncludes(ReadIncludes(LIFEPLANE_SOURCE_DIR));
  EXPECT_TRUE(wrong.empty()) << "includes of an engine's internals:" << Lines(wrong);
}

TEST(IncludeLayers, NoCycleAmongFiles) {
  const std::vector<std::string> cycle = IncludeCycle(ReadIncludes(LIFEPLANE_SOURCE_DIR));
  EXPECT_TRUE(cycle.empty()) << "an include cycle:" << Lines(cycle);
}

// The checks themselves, on a small tree of their own.
TEST(IncludeLayers, TheChecksFindAnUpwardIncludeAndACycle) {
  const std::vector<Include> tree = {
      {"ui/slider.cpp", 3, "#include \"app/program.h\"", "app/program.h"},
      {"ui/slider.cpp", 4, "#include \"platform/surface.h\"", "platform/surface.h"},
      {"view/a.h", 2, "#include \"view/b.h\"", "view/b.h"},
      {"view/b.h", 5, "#include \"view/a.h\"", "view/a.h"},
      {"panels/x.cpp", 1, "#include \"tests/harness.h\"", "tests/harness.h"},
      {"tests/y.cpp", 1, "#include \"app/program.h\"", "app/program.h"},
  };
  const std::vector<std::string> wrong = UpwardIncludes(tree);
  ASSERT_EQ(wrong.size(), 2u) << Lines(wrong);
  EXPECT_EQ(wrong[0].rfind("ui/slider.cpp:3: #include \"app/program.h\"", 0), 0u) << wrong[0];
  EXPECT_EQ(wrong[1].rfind("panels/x.cpp:1:", 0), 0u) << wrong[1];
  const std::vector<std::string> cycle = IncludeCycle(tree);
  ASSERT_EQ(cycle.size(), 2u) << Lines(cycle);
  EXPECT_EQ(cycle[0], "view/a.h:2: #include \"view/b.h\"");
  EXPECT_EQ(cycle[1], "view/b.h:5: #include \"view/a.h\"");
  EXPECT_TRUE(IncludeCycle({tree[0], tree[1]}).empty());
}

TEST(IncludeLayers, TheCheckFindsAnEnginesInternalsSeenFromOutside) {
  const std::vector<Include> tree = {
      {"life/world.h", 7, "#include \"life/list/universe.h\"", "life/list/universe.h"},
      {"life/world.cpp", 9, "#include \"life/list/list_engine.h\"", "life/list/list_engine.h"},
      {"life/tiles/tiles_engine.cpp", 3, "#include \"life/list/list_engine.h\"", "life/list/list_engine.h"},
      {"life/list/step.h", 4, "#include \"life/list/universe.h\"", "life/list/universe.h"},
      {"life/hash/evolve.cpp", 5, "#include \"life/kernel/tile_rows.h\"", "life/kernel/tile_rows.h"},
      {"app/run.cpp", 12, "#include \"life/tiles/tiles_engine.h\"", "life/tiles/tiles_engine.h"},
      {"life/hash/plane.cpp", 2, "#include \"life/tiles/bit_plane.h\"", "life/tiles/bit_plane.h"},
      {"formats/macrocell.cpp", 14, "#include \"life/hash/tree.h\"", "life/hash/tree.h"},
      {"tests/step_test.cpp", 8, "#include \"life/list/step.h\"", "life/list/step.h"},
  };
  const std::vector<std::string> wrong = EngineInternalIncludes(tree);
  ASSERT_EQ(wrong.size(), 3u) << Lines(wrong);
  EXPECT_EQ(wrong[0].rfind("life/world.h:7: #include \"life/list/universe.h\"", 0), 0u) << wrong[0];
  EXPECT_EQ(wrong[1].rfind("app/run.cpp:12:", 0), 0u) << wrong[1];
  EXPECT_EQ(wrong[2].rfind("life/hash/plane.cpp:2:", 0), 0u) << wrong[2];
}

}  // namespace
