// SPDX-License-Identifier: Apache-2.0
#include "dialog_template.h"

#include <cstring>

namespace dorvane::win32::testing {
namespace {

// Turns the raw bytes of a dialog template into a DialogTemplate in one forward pass. A Reader
// keeps the position and the first error, and ParseDialogTemplate draws the fields through it in
// the order they lie in the bytes, so the order of the calls is the format itself. After a failure
// the reads give zeros or empty texts, which lets the parser look at the error in the item loop
// and once at the end instead of after each field.
constexpr std::uint32_t kSetFont = 0x40;  // DS_SETFONT (DS_SHELLFONT includes it)

// Little-endian reads with a bounds check each; the first failure sticks.
class Reader {
 public:
  Reader(const void* bytes, std::size_t size) : bytes_(static_cast<const std::uint8_t*>(bytes)), size_(size) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t pos() const { return pos_; }

  // Keeps the first reason, as later ones would just follow from it. Need runs before pos_ moves,
  // so the byte named is where the piece that does not fit begins.
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at byte " + std::to_string(pos_);
  }

  bool Need(std::size_t count, const char* what) {
    if (!ok()) return false;
    // Subtracting cannot wrap because pos_ stays at or below size_, while pos_ + count could
    // overflow. With size_ 10 and pos_ 8, a count of 4 exceeds the 2 left and fails.
    if (count > size_ - pos_) {
      Fail(std::string("the template ends inside ") + what);
      return false;
    }
    return true;
  }

  std::uint8_t U8(const char* what) {
    if (!Need(1, what)) return 0;
    return bytes_[pos_++];
  }
  std::uint16_t U16(const char* what) {
    if (!Need(2, what)) return 0;
    const std::uint16_t value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }
  std::uint32_t U32(const char* what) {
    // Two statements fix the order, low half first; inside one expression the two calls could run
    // in either order.
    const std::uint32_t low = U16(what);
    const std::uint32_t high = U16(what);
    return low | (high << 16);
  }
  std::int16_t S16(const char* what) { return static_cast<std::int16_t>(U16(what)); }

  // A zero-terminated UTF-16 text.
  std::u16string Text(const char* what) {
    std::u16string text;
    for (;;) {
      const std::uint16_t unit = U16(what);
      // A failed U16 also returns 0, so running out of bytes ends the loop as a terminator does,
      // with the error set.
      if (!ok() || unit == 0) return text;
      text.push_back(static_cast<char16_t>(unit));
    }
  }

  NameOrOrdinal NameOrNumber(const char* what) {
    NameOrOrdinal field;
    if (!Need(2, what)) return field;
    // Peeks without moving pos_: a unit other than 0xFFFF is already the text's first character,
    // or its terminator, and Text must read it again.
    const std::uint16_t first = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    if (first == 0xFFFF) {
      pos_ += 2;
      field.ordinal = U16(what);
    } else {
      field.text = Text(what);
    }
    return field;
  }

  void Bytes(std::size_t count, std::vector<std::uint8_t>& out, const char* what) {
    if (!Need(count, what)) return;
    out.assign(bytes_ + pos_, bytes_ + pos_ + count);
    pos_ += count;
  }

  // Items start on a DWORD boundary of the template. The padding may be
  // missing after the last item's end.
  void AlignToDword() {
    // Rounds the offset up to a multiple of 4: 102 becomes 104, and 104 stays. The cap on the next
    // line keeps pos_ within size_, which the subtraction in Need relies on.
    const std::size_t aligned = (pos_ + 3) & ~static_cast<std::size_t>(3);
    pos_ = aligned <= size_ ? aligned : size_;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void* bytes, std::size_t size, std::string* error) {
  Reader in(bytes, size);
  DialogTemplate dialog;
  std::uint16_t count = 0;

  const std::uint16_t first = in.U16("the header");
  const std::uint16_t second = in.U16("the header");
  // The extended form opens with 1 and 0xFFFF. In the classic form the same two words are the
  // halves of the style, low half first, and are put together below.
  if (first == 1 && second == 0xFFFF) {
    dialog.extended = true;
    dialog.helpId = in.U32("the header");
    dialog.exStyle = in.U32("the header");
    dialog.style = in.U32("the header");
  } else {
    dialog.style = first | (static_cast<std::uint32_t>(second) << 16);
    dialog.exStyle = in.U32("the header");
  }
  count = in.U16("the header");
  dialog.x = in.S16("the header");
  dialog.y = in.S16("the header");
  dialog.cx = in.S16("the header");
  dialog.cy = in.S16("the header");
  dialog.menu = in.NameOrNumber("the menu");
  dialog.windowClass = in.NameOrNumber("the class");
  dialog.title = in.Text("the title");
  // Without this bit the font fields are absent, and reading them would eat into the items.
  if (dialog.style & kSetFont) {
    DialogFont font;
    font.pointSize = in.U16("the font");
    if (dialog.extended) {
      font.weight = in.U16("the font");
      font.italic = in.U8("the font") != 0;
      font.charset = in.U8("the font");
    }
    font.typeface = in.Text("the font");
    dialog.font = font;
  }

  for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
    // Aligning before an item, not after it, means the last one needs no padding behind it.
    in.AlignToDword();
    DialogItem item;
    if (dialog.extended) {
      item.helpId = in.U32("an item");
      item.exStyle = in.U32("an item");
      item.style = in.U32("an item");
    } else {
      item.style = in.U32("an item");
      item.exStyle = in.U32("an item");
    }
    item.x = in.S16("an item");
    item.y = in.S16("an item");
    item.cx = in.S16("an item");
    item.cy = in.S16("an item");
    item.id = dialog.extended ? in.U32("an item") : in.U16("an item");
    item.windowClass = in.NameOrNumber("an item's class");
    item.title = in.NameOrNumber("an item's title");
    const std::uint16_t extra = in.U16("an item's creation data");
    // The count of bytes that follow it, in either form.
    if (extra > 0) in.Bytes(extra, item.creationData, "an item's creation data");
    dialog.items.push_back(std::move(item));
  }

  // An item cut short has been pushed by now, so the whole dialog is dropped here. On success
  // *error is left as it was.
  if (!in.ok()) {
    if (error != nullptr) *error = in.error();
    return std::nullopt;
  }
  return dialog;
}

}  // namespace dorvane::win32::testing
