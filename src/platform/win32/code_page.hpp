#pragma once

#include <string>
#include <string_view>

#include "common/file_list.hpp"
#include "common/path_syntax.hpp"

namespace morvastel::platform::win32 {

// Between the names the system lists (UTF-16) and the bytes the program matches: those of the
// process's ANSI code page, which is UTF-8 where the manifest is honoured (Windows 10 1903 and
// later, wine 8) and the system's legacy code page elsewhere.
//
// The ANSI calls write a character that the code page lacks as a best-fit look-alike ("Ｘ" as
// "X", "É" as "E" in code page 932), and such bytes name another file. Here no character is
// ever written as another: one without a form in the code page becomes the default character
// ("?"), and the name is then reached by its wide spelling alone.

// Whether the process's ANSI code page is UTF-8.
bool code_page_is_utf8();

// Whether `bytes` are an exact spelling in the ANSI code page; `out` is then their wide form.
bool widen(std::string_view bytes, std::wstring& out);

// The bytes of `wide` in the ANSI code page, without best-fit, into `out`. Whether they spell
// `wide` exactly (they convert back to it): where they do not, only `wide` reaches the file.
bool narrow(std::wstring_view wide, std::string& out);

// A wide name as a native name of the listing (dir_listing), and back.
std::string native_of(std::wstring_view wide);
std::wstring wide_of_native(std::string_view native);

// The wide name of `listed`, a name that `list` holds: its native name where it has one, its
// bytes otherwise. False where neither spells it.
bool wide_name(const common::file_list& list, std::string_view listed, std::wstring& out);

// The lead bytes of the ANSI code page where it is a double-byte one; nullptr otherwise.
const common::lead_bytes* ansi_lead_bytes();

// Where the program's own directory has no exact spelling in the code page: records its
// bytes and its wide form, so that paths beside the program, which begin with those bytes,
// still reach the files there (widen_path).
void note_program_directory(std::string_view bytes, std::wstring_view wide);

// The wide form of a path of the program's: as widen, and a path that begins with the
// program's directory as noted above begins with its wide form.
bool widen_path(std::string_view bytes, std::wstring& out);

}  // namespace morvastel::platform::win32
