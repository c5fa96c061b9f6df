# The list of pictures (book.tsv), read at configure time by every build, the page's too: it
# gives TESS_PICTURES (stem|entry|screen for each, in the library's order) and the header
# book_list.h behind the interface target tess_book_list, which the picture tools, the tests
# and the session (for the pictures' descriptions) include.
set(TESS_BOOK_LIST ${CMAKE_CURRENT_LIST_DIR}/book.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESS_BOOK_LIST})
file(STRINGS ${TESS_BOOK_LIST} book_lines REGEX "^[^#]")
set(TESS_PICTURES)
set(book_rows)
foreach(line IN LISTS book_lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 4 OR line MATCHES "\"")
    message(FATAL_ERROR "book.tsv: '${line}' is not a drawing, an entry name, a screen size and "
      "a description, separated by tabs (with no semicolon or double quote in the description)")
  endif()
  list(GET fields 0 stem)
  list(GET fields 1 entry)
  list(GET fields 2 screen)
  list(GET fields 3 description)
  list(APPEND TESS_PICTURES "${stem}|${entry}|${screen}")
  string(APPEND book_rows
    "    {\"${stem}\", \"${entry}\", \"${screen}\",\n     \"${description}\"},\n")
endforeach()
set(TESS_BOOK_HEADER_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TESS_BOOK_HEADER_DIR}/book_list.h CONTENT
"// Made by the build from tools/pictures/book.tsv: the pictures of the book in the library's
// order.
#pragma once

namespace book {

struct Listed {
  const char* stem;         // the drawing, and the name of its PNG without \".png\"
  const char* entry;        // the entry name the program asks for
  const char* screen;       // the screen size its PCX header names
  const char* description;  // what it shows, in words
};

inline constexpr Listed kPictures[] = {
${book_rows}};

}  // namespace book
" @ONLY)
add_library(tess_book_list INTERFACE)
target_include_directories(tess_book_list INTERFACE ${TESS_BOOK_HEADER_DIR})
