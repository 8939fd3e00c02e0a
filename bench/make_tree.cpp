// Makes, counts and removes the benchmark's trees of empty files.
//
//   make_tree create SHAPE DIR [--scale S] [--seed N] [--depth D]
//   make_tree count DIR
//   make_tree remove DIR
//
// SHAPE is `project` (a C/C++ build tree: about 1,500 directories up to five levels below DIR
// holding about 150,000 files, half of them build outputs beside their sources), `flat` (one
// directory of 200,000 files, half of them outputs) or `deep` (a chain of D directories, 3,000
// by default, with a few files at every level; the paths at the bottom are far longer than
// PATH_MAX). --scale multiplies the sizes (the depth too, unless --depth is given). The same
// seed always makes the same tree.
//
// `create` prints one line of counts: what it made, and the sum of the bytes of every path
// below DIR as a walk that starts from DIR exactly as given spells them (DIR, a '/', the names
// below it), which is what the cleaner's list holds. `count` prints the same counts for what is
// there now. Every directory is reached through a descriptor opened relative to its parent, so
// paths longer than PATH_MAX are no obstacle.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// splitmix64: small, fast, and the same sequence on every platform and standard library.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>(next() % n);
  }
  // Uniform in [0, 1).
  double unit() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_;
};

struct weighted {
  std::string_view text;
  unsigned weight;
};

std::string_view pick(random_source& rng, const std::vector<weighted>& table) {
  unsigned total = 0;
  for (const weighted& w : table) {
    total += w.weight;
  }
  std::size_t roll = rng.below(total);
  for (const weighted& w : table) {
    if (roll < w.weight) {
      return w.text;
    }
    roll -= w.weight;
  }
  return table.back().text;
}

// What a build of C and C++ sources leaves beside them, and the sources themselves.
const std::vector<weighted> output_suffixes = {
    {".obj", 70}, {".sbr", 18}, {".pdb", 4}, {".ilk", 3}, {".pch", 3}, {".idb", 2},
};
const std::vector<weighted> source_suffixes = {{".cpp", 55}, {".h", 40}, {".rc", 5}};

constexpr std::array<std::string_view, 6> output_kinds = {".obj", ".pdb", ".ilk",
                                                          ".pch", ".idb", ".sbr"};
constexpr std::array<std::string_view, 4> source_kinds = {".cpp", ".h", ".rc", "Makefile"};

bool ends_with(std::string_view text, std::string_view suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <std::size_t N>
bool ends_with_any(std::string_view text, const std::array<std::string_view, N>& suffixes) {
  for (std::string_view s : suffixes) {
    if (ends_with(text, s)) {
      return true;
    }
  }
  return false;
}

const std::vector<std::string_view> stem_words = {
    "stream", "buffer", "parser", "widget", "socket", "render", "window", "thread", "config",
    "string", "vector", "matrix", "codec",  "cache",  "queue",  "timer",  "event",  "shader",
    "mesh",   "audio",  "input",  "font",   "image",  "zip",    "log",    "path",   "file",
    "net",    "http",   "json",   "xml",    "db",     "query",  "index",  "sort",   "hash"};
const std::vector<std::string_view> top_dir_words = {
    "core",   "engine", "gui",     "net",     "tools",  "server", "client", "common",
    "editor", "libs",   "plugins", "runtime", "render", "audio",  "script", "physics"};
const std::vector<std::string_view> inner_dir_words = {
    "src",    "include", "Debug", "Release", "x64",  "Win32",  "obj",  "impl",
    "detail", "tests",   "res",   "win32",   "unix", "shared", "util", "private"};

struct counts {
  std::uint64_t dirs{};
  std::uint64_t outputs{};
  std::uint64_t sources{};
  std::uint64_t others{};
  std::uint64_t path_bytes{};

  void add_file(std::string_view name, std::size_t path_size) {
    if (ends_with_any(name, output_kinds)) {
      ++outputs;
    } else if (ends_with_any(name, source_kinds)) {
      ++sources;
    } else {
      ++others;
    }
    path_bytes += path_size;
  }
  void print() const {
    std::printf("dirs=%llu files=%llu outputs=%llu sources=%llu others=%llu path_bytes=%llu\n",
                static_cast<unsigned long long>(dirs),
                static_cast<unsigned long long>(outputs + sources + others),
                static_cast<unsigned long long>(outputs), static_cast<unsigned long long>(sources),
                static_cast<unsigned long long>(others),
                static_cast<unsigned long long>(path_bytes));
  }
};

// One directory of the tree to make: its files, then the directories below it.
struct dir_node {
  std::string name;
  unsigned depth{};
  std::vector<std::string> files;
  std::vector<std::size_t> children;
};

void make_file(int dir, const std::string& name) {
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail("create " + name);
  }
  ::close(fd);
}

int make_dir(int parent, const std::string& name) {
  if (::mkdirat(parent, name.c_str(), 0755) != 0) {
    fail("mkdir " + name);
  }
  const int fd = ::openat(parent, name.c_str(), dir_flags);
  if (fd < 0) {
    fail("open " + name);
  }
  return fd;
}

std::string path_join(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (joined.empty() || joined.back() != '/') {
    joined.push_back('/');
  }
  joined.append(name);
  return joined;
}

// Creates the nodes depth first from `first`, one descriptor per level, and counts them with
// their paths as a walk from the root would spell them.
void create_nodes(const std::vector<dir_node>& nodes, std::size_t first, int fd,
                  const std::string& root_path, counts& made) {
  struct level {
    std::size_t node;
    int fd;
    std::size_t path_size;
    std::size_t next_child;
  };
  std::string path = root_path;
  std::vector<level> stack{{first, fd, path.size(), 0}};
  while (!stack.empty()) {
    level& top = stack.back();
    const dir_node& node = nodes[top.node];
    if (top.next_child == 0) {
      for (const std::string& file : node.files) {
        make_file(top.fd, file);
        path.resize(top.path_size);
        made.add_file(file, path_join(path, file).size());
      }
    }
    if (top.next_child == node.children.size()) {
      if (stack.size() > 1) {
        ::close(top.fd);
      }
      stack.pop_back();
      continue;
    }
    const std::size_t child_index = node.children[top.next_child++];
    const dir_node& child = nodes[child_index];
    path.resize(top.path_size);
    path = path_join(path, child.name);
    ++made.dirs;
    made.path_bytes += path.size();
    const int child_fd = make_dir(top.fd, child.name);
    stack.push_back({child_index, child_fd, path.size(), 0});
  }
}

// A source and the output built from it share a stem; the order within the directory is
// shuffled so that outputs and sources are interleaved.
void add_pairs(random_source& rng, dir_node& node, std::size_t pairs, bool with_makefile) {
  for (std::size_t i = 0; i < pairs; ++i) {
    std::string stem(stem_words[rng.below(stem_words.size())]);
    stem += "_";
    stem += stem_words[rng.below(stem_words.size())];
    stem += std::to_string(i);
    if (i == 0 && with_makefile) {
      node.files.emplace_back("Makefile");
    } else {
      node.files.push_back(stem + std::string(pick(rng, source_suffixes)));
    }
    node.files.push_back(stem + std::string(pick(rng, output_suffixes)));
  }
  for (std::size_t i = node.files.size(); i > 1; --i) {
    std::swap(node.files[i - 1], node.files[rng.below(i)]);
  }
}

std::string unique_name(std::string_view base, const dir_node& parent,
                        const std::vector<dir_node>& nodes) {
  std::string name(base);
  for (unsigned n = 2;; ++n) {
    bool taken = false;
    for (std::size_t c : parent.children) {
      taken = taken || nodes[c].name == name;
    }
    if (!taken) {
      return name;
    }
    name = std::string(base) + std::to_string(n);
  }
}

std::vector<dir_node> project_shape(random_source& rng, double scale) {
  const auto dir_count = static_cast<std::size_t>(std::max(4.0, 1500.0 * scale));
  const auto file_count = static_cast<std::size_t>(std::max(40.0, 150000.0 * scale));
  constexpr unsigned max_depth = 5;
  std::vector<dir_node> nodes(1);
  std::vector<std::size_t> open_parents{0};  // the nodes that may still get children
  while (nodes.size() < dir_count + 1) {
    const std::size_t parent = open_parents[rng.below(open_parents.size())];
    dir_node child;
    child.depth = nodes[parent].depth + 1;
    const auto& words = child.depth == 1 ? top_dir_words : inner_dir_words;
    child.name = unique_name(words[rng.below(words.size())], nodes[parent], nodes);
    nodes.push_back(std::move(child));
    nodes[parent].children.push_back(nodes.size() - 1);
    if (nodes.back().depth < max_depth) {
      open_parents.push_back(nodes.size() - 1);
    }
  }
  // Directories differ in size: each takes a share of the files by a random weight.
  std::vector<double> weights(nodes.size());
  double total = 0;
  for (double& w : weights) {
    w = 0.2 + 1.6 * rng.unit();
    total += w;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto pairs =
        static_cast<std::size_t>(static_cast<double>(file_count / 2) * weights[i] / total + 0.5);
    add_pairs(rng, nodes[i], pairs, true);
  }
  return nodes;
}

std::vector<dir_node> flat_shape(random_source& rng, double scale) {
  const auto file_count = static_cast<std::size_t>(std::max(20.0, 200000.0 * scale));
  std::vector<dir_node> nodes(1);
  add_pairs(rng, nodes[0], file_count / 2, false);
  return nodes;
}

// Created level by level without a node per level: the chain can be thousands deep.
void create_deep(random_source& rng, int root_fd, const std::string& root_path, std::size_t depth,
                 counts& made) {
  std::vector<int> fds{root_fd};
  std::string path = root_path;
  for (std::size_t level = 0; level <= depth; ++level) {
    dir_node files;
    add_pairs(rng, files, 2, false);
    for (const std::string& file : files.files) {
      make_file(fds.back(), file);
      made.add_file(file, path_join(path, file).size());
    }
    if (level == depth) {
      break;
    }
    path = path_join(path, "dir");
    ++made.dirs;
    made.path_bytes += path.size();
    fds.push_back(make_dir(fds.back(), "dir"));
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    ::close(fds[i]);
  }
}

int open_root(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    fail("open " + dir);
  }
  return fd;
}

// Visits the tree below `root_fd` depth first, one descriptor per level. `on_file` sees every
// entry that is not a directory; `on_dir_done` each directory once everything below it was
// visited, with the descriptor of its parent.
template <class OnFile, class OnDirDone>
void visit(int root_fd, const std::string& root_path, OnFile&& on_file, OnDirDone&& on_dir_done) {
  struct level {
    int fd;
    std::size_t path_size;
    std::vector<std::string> subdirs;
    std::string name;
  };
  std::vector<char> buffer(std::size_t{1} << 16);
  std::vector<level> stack;
  std::string path = root_path;
  auto enter = [&](int fd, std::string name) {
    level l{fd, path.size(), {}, std::move(name)};
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
      if (n < 0) {
        fail("read " + path);
      }
      if (n == 0) {
        break;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
        at += d->d_reclen;
        const std::string_view name_view(d->d_name);
        if (name_view == "." || name_view == "..") {
          continue;
        }
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
          struct stat st {};
          if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            type = DT_DIR;
          }
        }
        if (type == DT_DIR) {
          l.subdirs.emplace_back(name_view);
        } else {
          on_file(fd, name_view, path_join(path, name_view).size());
        }
      }
    }
    stack.push_back(std::move(l));
  };
  enter(root_fd, "");
  while (!stack.empty()) {
    level& top = stack.back();
    if (top.subdirs.empty()) {
      const int fd = top.fd;
      const std::string name = std::move(top.name);
      stack.pop_back();
      if (!stack.empty()) {
        ::close(fd);
        path.resize(stack.back().path_size);
        on_dir_done(stack.back().fd, name, path_join(path, name).size());
      }
      continue;
    }
    std::string name = std::move(top.subdirs.back());
    top.subdirs.pop_back();
    const int fd = ::openat(top.fd, name.c_str(), dir_flags);
    if (fd < 0) {
      fail("open " + name);
    }
    path.resize(top.path_size);
    path = path_join(path, name);
    enter(fd, std::move(name));
  }
}

int usage() {
  std::fputs(
      "usage: make_tree create project|flat|deep DIR [--scale S] [--seed N] [--depth D]\n"
      "       make_tree count DIR\n"
      "       make_tree remove DIR\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "count") {
    const int root = open_root(args[1]);
    counts found;
    visit(
        root, args[1],
        [&](int, std::string_view name, std::size_t path_size) { found.add_file(name, path_size); },
        [&](int, std::string_view, std::size_t path_size) {
          ++found.dirs;
          found.path_bytes += path_size;
        });
    found.print();
    return 0;
  }
  if (args.size() >= 2 && args[0] == "remove") {
    if (::access(args[1].c_str(), F_OK) != 0) {
      return 0;
    }
    const int root = open_root(args[1]);
    visit(
        root, args[1],
        [&](int dir, std::string_view name, std::size_t) {
          if (::unlinkat(dir, std::string(name).c_str(), 0) != 0) {
            fail("unlink " + std::string(name));
          }
        },
        [&](int dir, std::string_view name, std::size_t) {
          if (::unlinkat(dir, std::string(name).c_str(), AT_REMOVEDIR) != 0) {
            fail("rmdir " + std::string(name));
          }
        });
    ::close(root);
    if (::rmdir(args[1].c_str()) != 0) {
      fail("rmdir " + args[1]);
    }
    return 0;
  }
  if (args.size() < 3 || args[0] != "create") {
    return usage();
  }
  const std::string& shape = args[1];
  const std::string& dir = args[2];
  double scale = 1.0;
  std::uint64_t seed = 1;
  long depth = -1;
  for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
    if (args[i] == "--scale") {
      scale = std::strtod(args[i + 1].c_str(), nullptr);
    } else if (args[i] == "--seed") {
      seed = std::strtoull(args[i + 1].c_str(), nullptr, 10);
    } else if (args[i] == "--depth") {
      depth = std::strtol(args[i + 1].c_str(), nullptr, 10);
    } else {
      return usage();
    }
  }
  if (!(scale > 0)) {
    return usage();
  }
  if (::mkdir(dir.c_str(), 0755) != 0) {
    fail("mkdir " + dir);
  }
  const int root = open_root(dir);
  random_source rng(seed);
  counts made;
  if (shape == "project") {
    create_nodes(project_shape(rng, scale), 0, root, dir, made);
  } else if (shape == "flat") {
    create_nodes(flat_shape(rng, scale), 0, root, dir, made);
  } else if (shape == "deep") {
    if (depth < 0) {
      depth = static_cast<long>(std::max(2.0, 3000.0 * scale));
    }
    create_deep(rng, root, dir, static_cast<std::size_t>(depth), made);
  } else {
    return usage();
  }
  ::close(root);
  made.print();
  return 0;
}
