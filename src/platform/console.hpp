#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morvastel::platform {

// The program's arguments, the program's own path first, as the user meant them. On Windows
// the C runtime reads a backslash before a quote as a literal quote and leaves the quotes
// open, so the tab-completed "C:\My Build\" arrives as C:\My Build" and takes what follows
// with it. Windows names cannot hold a quote: in an argument after the program's path that
// holds one, each quote is given its backslash back, and text that follows it with no blank
// between is the rest of the same path (a batch file's "%~dp0"build arrives as
// C:\My Project"build and means C:\My Project\build); what follows a blank are further
// arguments, repaired the same way. A quote with nothing before it gives no backslash.
// Elsewhere the arguments are taken as they are.
std::vector<std::string> repair_quoted_arguments(const std::vector<std::string>& args);

// True when the process's console is its own alone, with standard input and output on it:
// a program that Explorer started (a folder dropped on it, a double click) and whose window
// closes as soon as it ends. False for a program started from a console, or with its input or
// output redirected, and where the platform has no such consoles.
bool console_of_its_own();

// Waits until a key is pressed on the console; returns at once where none can be read.
// Keys pressed before the call do not count.
void wait_for_key();

// True when `stream` is a console that takes text rather than bytes: the Windows console,
// which would show bytes as its own code page reads them, not as the program's.
bool is_text_console(std::FILE* stream) noexcept;

// Writes `text`, bytes of the program's code page, to such a console as the names they stand
// for: the console's code page is left as the user has it. What the C library still holds
// for `stream` goes first. Allocates nothing, so that an out-of-memory message still gets out;
// a write that cannot be done is passed over.
void write_to_console(std::FILE* stream, std::string_view text) noexcept;

}  // namespace morvastel::platform
