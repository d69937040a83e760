// SPDX-License-Identifier: Apache-2.0
#include "tool/profile/simpleini_profile.h"

// Bytes in, bytes out: the texts stay in the ANSI code page. Debian's
// SimpleIni.h compiles its template bodies only with SI_IMPLEMENTATION (its
// shared library holds other instantiations); here it stays header-only.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <sstream>
#include <system_error>

namespace dorvane::profile {
namespace {

namespace fs = std::filesystem;

constexpr char kUtf8Signature[] = "\xEF\xBB\xBF";

// The file's bytes; nothing when it is missing; false when it exists but
// cannot be read.
bool ReadBytes(const std::string& path, std::optional<std::string>& bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    bytes.reset();
    return true;
  }
  if (error || fs::is_directory(status)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  bytes = content.str();
  return true;
}

void Load(CSimpleIniA& ini, const std::string& bytes) {
  ini.SetMultiKey(true);  // keep repeated keys, so the first one can win
  ini.SetSpaces(false);   // key=value, as the Windows profile API writes it
  ini.LoadData(bytes);
}

std::string Trimmed(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

std::optional<std::string> FindValue(const std::string& section, const std::string& key, const std::string& path) {
  std::optional<std::string> bytes;
  if (!ReadBytes(path, bytes) || !bytes) return std::nullopt;
  CSimpleIniA ini;
  Load(ini, *bytes);
  CSimpleIniA::TNamesDepend values;
  if (!ini.GetAllValues(section.c_str(), key.c_str(), values) || values.empty()) return std::nullopt;
  values.sort(CSimpleIniA::Entry::LoadOrder());
  return Trimmed(values.front().pItem);
}

std::string ReadValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                      const std::string& path) {
  return FindValue(section, key, path).value_or(defaultValue);
}

bool WriteValue(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path) {
  std::error_code error;
  // Through a symbolic link to the file it names, so the link stays.
  std::string target = path;
  if (fs::is_symlink(path, error)) {
    const fs::path resolved = fs::canonical(path, error);
    if (error) return false;
    target = resolved.string();
  }

  std::optional<std::string> bytes;
  if (!ReadBytes(target, bytes)) return false;
  // A file we may not write stays as it is, as with the Windows profile API
  // (replacing it through the folder would get round its protection).
  if (bytes && !std::ofstream(target, std::ios::binary | std::ios::app)) return false;
  CSimpleIniA ini;
  const bool hadSignature = bytes && bytes->compare(0, 3, kUtf8Signature) == 0;
  Load(ini, bytes.value_or(std::string()));
  if (ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true) < 0) return false;
  std::string out;
  if (ini.Save(out, hadSignature) < 0) return false;

  const std::string temporary = target + ".dorvane-new";
  if (WriteBytes(temporary, out)) {
    if (bytes) fs::permissions(temporary, fs::status(target, error).permissions(), error);
    fs::rename(temporary, target, error);
    if (!error) return true;
    fs::remove(temporary, error);
  }
  // A folder we may not create files in can still hold a file we may write.
  return WriteBytes(target, out);
}

}  // namespace dorvane::profile
