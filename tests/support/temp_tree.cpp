/*
 * Gives a test its own directory on the real disk and takes it away afterwards. The constructor
 * claims a new directory and stores its canonical path; the other methods resolve their relative
 * names against that path through at(). The destructor first restores the owner's permissions and
 * then deletes, ignoring errors so that it does not throw.
 */
#include "support/temp_tree.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace morvastel::testing {

namespace fs = std::filesystem;

temp_tree::temp_tree() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("morvastel-test-" + std::to_string(random()));
    std::error_code ec;
    // False also means that the name already existed, so the root is a directory made by this
    // object and the destructor deletes nobody else's.
    if (fs::create_directory(candidate, ec)) {
      root_ = fs::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

temp_tree::~temp_tree() {
  std::error_code ec;
  // Tests may leave directories without permissions behind: give them back first.
  for (auto it = fs::recursive_directory_iterator(
           root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are added before the iterator moves on and opens the directory, so its contents
    // can be reached in turn. Links are left out because the change would apply to their target,
    // perhaps outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path temp_tree::at(const std::string& relative) const {
  return root_ / fs::path(relative).make_preferred();
}

void temp_tree::file(const std::string& relative, const std::string& content) const {
  const fs::path p = at(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
  if (!out) {
    throw std::runtime_error("cannot write " + p.string());
  }
}

void temp_tree::dir(const std::string& relative) const {
  fs::create_directories(at(relative));
}

bool temp_tree::exists(const std::string& relative) const {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link exists for this check.
  return fs::exists(fs::symlink_status(at(relative), ec));
}

// A file that cannot be opened gives an empty string, just as an empty file does; use exists() to
// tell them apart.
std::string temp_tree::read(const std::string& relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace morvastel::testing
