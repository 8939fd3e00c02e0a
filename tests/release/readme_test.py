#!/usr/bin/env python3
"""What the Windows users' README.txt shares with README.md and the code, checked so that they
cannot drift apart: the protected suffixes, in the code's order, and the examples of the
configuration's syntax, line for line. README.txt itself: ASCII, at most 78 columns. The links
of README.md and of the engineers' notes (doc/engineering.md): to files and headings that
exist.

    readme_test.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def code_suffixes(root):
    header = (root / "src/common/protected_suffixes.hpp").read_text()
    array = re.search(r"protected_suffixes = \{(.*?)\};", header, re.S)
    return re.findall(r'"([^"]*)"', array.group(1))


def markdown_section(text, title):
    match = re.search(r"^## " + re.escape(title) + r"\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    return match.group(1) if match else ""


def text_section(text, title):
    pattern = r"^" + re.escape(title) + r"\n-+\n(.*?)(?=^\S[^\n]*\n-+\n|\Z)"
    match = re.search(pattern, text, re.S | re.M)
    return match.group(1) if match else ""


def fenced_blocks(section):
    """The Markdown code blocks, without their fences and the indentation they share."""
    blocks = []
    for match in re.finditer(r"^( *)```\n(.*?)^\1```", section, re.S | re.M):
        indent = len(match.group(1))
        blocks.append([line[indent:] for line in match.group(2).splitlines()])
    return blocks


def indented_blocks(section, indent=4):
    """The plain text's examples: runs of lines indented by `indent` or more, blank lines inside."""
    blocks, block = [], []
    for line in section.splitlines() + [""]:
        if line.startswith(" " * indent) and line.strip():
            block.append(line[indent:])
        elif block and not line.strip():
            blocks.append(block)
            block = []
        elif block:
            blocks.append(block)
            block = []
    return blocks


def anchors(text):
    """The anchors of a Markdown file's headings, as GitHub makes them."""
    found = set()
    for title in re.findall(r"^#+ (.*)$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", title.strip().lower()).replace(" ", "-")
        found.add(slug)
    return found


def main():
    root = Path(sys.argv[1])
    md = (root / "README.md").read_text()
    txt_bytes = (root / "windows/README.txt").read_bytes()
    txt = txt_bytes.decode("ascii", errors="replace")
    suffixes = code_suffixes(root)
    check(len(suffixes) == 14, f"the code lists {len(suffixes)} protected suffixes")

    check(all(b < 128 for b in txt_bytes), "README.txt holds bytes outside ASCII")
    for number, line in enumerate(txt.splitlines(), 1):
        check(len(line) <= 78, f"README.txt:{number} is {len(line)} columns wide")

    # README.md names them in one sentence, in backticks.
    bullet = re.search(r"\*\*Protected suffixes\*\*:(.*?)is never deleted", md, re.S)
    md_suffixes = re.findall(r"`([^`]*)`", bullet.group(1)) if bullet else []
    check(md_suffixes == suffixes, f"README.md's protected suffixes {md_suffixes} are not {suffixes}")

    never = text_section(txt, "What it never deletes")
    listed = indented_blocks(never, 6)
    txt_suffixes = [s for line in (listed[0] if listed else []) for s in line.split()]
    check(txt_suffixes == suffixes,
          f"README.txt's protected suffixes {txt_suffixes} are not {suffixes}")

    # The syntax's examples: README.md's code blocks in its section on the file.
    md_examples = fenced_blocks(markdown_section(md, "`morvastel.txt`"))
    txt_examples = indented_blocks(text_section(txt, "Editing morvastel.txt"))
    check(len(md_examples) == 2, f"README.md shows {len(md_examples)} examples of morvastel.txt")
    check(txt_examples == md_examples,
          "README.txt's examples of morvastel.txt are not README.md's:\n"
          f"README.txt: {txt_examples}\nREADME.md:  {md_examples}")

    # The user's README and the engineers' notes point at each other and at files that exist,
    # and at headings that exist: a section moved or renamed must not leave a dead link.
    documents = {"README.md": md, "doc/engineering.md": (root / "doc/engineering.md").read_text()}
    check("](doc/engineering.md" in md, "README.md does not link to doc/engineering.md")
    for name, text in documents.items():
        here = (root / name).parent
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = (here / path).resolve() if path else (root / name).resolve()
            check(linked.exists(), f"{name} links to {target}, which does not exist")
            if anchor and linked.suffix == ".md" and linked.exists():
                check(anchor in anchors(linked.read_text()),
                      f"{name} links to {target}, a heading that {path or name} lacks")

    if failures:
        print("\n".join(failures))
        return 1
    print("README.txt agrees with README.md and the code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
