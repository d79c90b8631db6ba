// Which characters of a text no installed face prints: for a warning that names them, since
// a character that only a colour face has (its glyphs are bitmaps a PDF does not hold as
// outlines) or that no face has at all would print as nothing or as a box.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The characters of the UTF-8 text `utf8` that no face fontconfig offers has as an outline:
// each once, in the order they first occur, at most `limit` of them. Controls, format
// characters, variation selectors and the bytes that are no UTF-8 (drawn as U+FFFD) are not
// asked for.
std::vector<char32_t> CharactersWithoutOutlineFace(std::string_view utf8, std::size_t limit);

// "😀 (U+1F600), 🫠 (U+1FAE0)" for a message.
std::string NamedCharacters(const std::vector<char32_t>& characters);
