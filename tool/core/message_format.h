// SPDX-License-Identifier: Apache-2.0
// Message templates from Config.ini are filled with one integer, the result
// code of a failed library call. The templates are the user's text, so they
// are never handed to printf: only a conversion that takes an integer is
// filled, only the first one, and everything else is shown as written.
#ifndef DORVANE_CORE_MESSAGE_FORMAT_H_
#define DORVANE_CORE_MESSAGE_FORMAT_H_

#include <initializer_list>
#include <string>

namespace dorvane {

// Fills the first integer conversion of templ with value:
//   %[flags -+ #0][width][.precision][length hh h l ll j z t L q I I32 I64](d i u o x X)
// with width and precision of at most three digits, formatted as printf
// would format an argument of that type holding value. "%%" gives "%". Any
// other '%' is copied as it is, with what follows it: a second integer
// conversion, %n, %s, %p, %c, floating conversions, '*' widths and
// incomplete sequences all appear literally and read nothing.
std::string FormatWithOneInteger(const std::string& templ, int value);

// A named part of a template and its value.
struct Field {
  const char* name;
  std::string value;
};

// Fills every "{name}" of templ with the value of that name, in one pass,
// so a value that itself holds "{...}" stays as it is. A "{" that does not
// open a known name is copied as written.
std::string FillFields(const std::string& templ, std::initializer_list<Field> fields);

}  // namespace dorvane

#endif  // DORVANE_CORE_MESSAGE_FORMAT_H_
