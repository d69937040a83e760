// The fixed-width text fields of the personnel record and the ID code.
#ifndef VELKOR_CORE_RECORD_FIELDS_H_
#define VELKOR_CORE_RECORD_FIELDS_H_

#include <cstddef>
#include <functional>
#include <string>

namespace velkor {

// The text of a field: up to its first zero byte, or the whole field when it
// holds none (a full field is never read into its neighbour).
std::string FieldText(const char* field, size_t width);

// Zero-fills the field, then copies text cut to width-1 bytes. text is
// UTF-8 (or bytes treated as such): the cut never splits a character.
void FillField(char* field, size_t width, const std::string& text);

// Converts UTF-8 text one character at a time with convert and keeps the
// longest run of whole converted characters within limit bytes, so a
// double-byte character is never cut in half.
std::string ConvertWithin(const std::string& utf8, size_t limit,
                          const std::function<std::string(const std::string&)>& convert);

}  // namespace velkor

#endif  // VELKOR_CORE_RECORD_FIELDS_H_
