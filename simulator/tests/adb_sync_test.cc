// SPDX-License-Identifier: Apache-2.0
#include "adb_sync.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "file_util.h"
#include "temp_dir.h"

namespace recsim::adb {
namespace {

namespace fs = std::filesystem;

// --- device paths -----------------------------------------------------------

struct PathCase {
  // Also becomes the suffix of the test name, so each row needs its own, made of letters and
  // digits without blanks.
  const char* name;
  std::string device_path;
  // An empty string is a success and not a refusal: "/" maps to the root itself.
  std::optional<std::string> expected;  // relative to the root; nullopt: refused
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class MapDevicePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MapDevicePathTest, Maps) {
  const PathCase& c = GetParam();
  std::string error;
  // The test does not create this root, so the rows are judged as path text with no files behind
  // them.
  const std::optional<fs::path> got =
      MapDevicePath("/srv/rec/storage", c.device_path, &error);
  if (!c.expected) {
    // The message is built only when the check fails, which is when got holds a value, so an empty
    // optional is not dereferenced here.
    EXPECT_FALSE(got) << "mapped to " << got->string();
    EXPECT_FALSE(error.empty());
    return;
  }
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(got->generic_string(), *c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapDevicePathTest,
    ::testing::Values(
        PathCase{"Absolute", "/sdcard/DCIM/a b.jpg", "sdcard/DCIM/a b.jpg"},
        PathCase{"Relative", "DCIM/a.jpg", "DCIM/a.jpg"},
        PathCase{"RepeatedSlashesAndDots", "//sdcard/./DCIM///a.jpg/",
                 "sdcard/DCIM/a.jpg"},
        PathCase{"DeviceRoot", "/", ""},
        // What FaceInfo answers is a path on this host inside the storage.
        PathCase{"InsideTheStorage", "/srv/rec/storage/110101/p.jpg",
                 "110101/p.jpg"},
        PathCase{"TheStorageItself", "/srv/rec/storage/", ""},
        PathCase{"SiblingNamedLikeTheStorage", "/srv/rec/storage2/x",
                 "srv/rec/storage2/x"},
        PathCase{"StoragePathWithoutLeadingSlash", "srv/rec/storage/x",
                 "srv/rec/storage/x"},
        PathCase{"DotsInNames", "/a/..b/.../c..", "a/..b/.../c.."},
        PathCase{"ParentFirst", "../etc/passwd", std::nullopt},
        PathCase{"ParentClimbingOut", "/sdcard/../../etc/passwd", std::nullopt},
        PathCase{"ParentThatWouldStayInside", "/sdcard/x/../y", std::nullopt},
        PathCase{"ParentOutOfTheStorage", "/srv/rec/storage/../secret",
                 std::nullopt},
        PathCase{"ParentLast", "/sdcard/..", std::nullopt},
        PathCase{"Empty", "", std::nullopt},
        PathCase{"NulByte", std::string("/a\0/../b", 8), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the sync stream --------------------------------------------------------

std::string Word(std::uint32_t value) {
  std::string out;
  // Lowest byte first, whatever the byte order of the host: 70000 is 0x00011170 and comes out as
  // 70 11 01 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

// Builds a request as four id letters, the body's length in bytes as a Word, and the body. Exactly
// four characters are read from id, so it must not be shorter. Request("DATA", "x") gives nine
// bytes: DATA, 01 00 00 00, x.
std::string Request(const char* id, const std::string& body) {
  return std::string(id, 4) + Word(static_cast<std::uint32_t>(body.size())) + body;
}
// The mode follows the last comma as a decimal number, file type bits included: S_IFREG | 0644 is
// octal 100644, so the body for /a.bin reads "/a.bin,33188".
std::string Send(const std::string& path, unsigned mode = S_IFREG | 0644) {
  return Request("SEND", path + "," + std::to_string(mode));
}
// The word behind DONE is the modification time in seconds and not a length. No body follows, so
// Request, which would write a size there, does not fit.
std::string Done(std::uint32_t mtime) { return std::string("DONE") + Word(mtime); }
const std::string kQuit = std::string("QUIT") + Word(0);

// One decoded reply; id decides which fields mean something. STAT fills all three words with mode,
// size and time, FAIL fills only message, and other ids fill only words[0]. Unused fields keep
// their defaults.
struct Reply {
  std::string id;
  std::uint32_t words[3] = {0, 0, 0};
  std::string message;  // of FAIL
};

// Splits the reply bytes: STAT has three words, OKAY one, FAIL a message.
std::vector<Reply> Replies(const std::string& bytes) {
  std::vector<Reply> replies;
  // The reverse of Word, starting from the highest byte. The cast to unsigned char keeps a byte of
  // 0x80 or more from being sign-extended over the rest of v.
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::size_t at = 0;
  // Eight bytes, an id and one word, make the shortest reply. A shorter tail ends the loop and is
  // reported by the check below it.
  while (at + 8 <= bytes.size()) {
    Reply r;
    r.id = bytes.substr(at, 4);
    if (r.id == "STAT") {
      for (int i = 0; i < 3; ++i) r.words[i] = word(at + 4 + 4 * i);
      at += 16;
    } else if (r.id == "FAIL") {
      const std::uint32_t length = word(at + 4);
      // substr stops at the end of bytes, so a FAIL cut short still gives a message, but at then
      // lands beyond the size and the check after the loop reports it.
      r.message = bytes.substr(at + 8, length);
      at += 8 + length;
    } else {
      // Ids other than STAT and FAIL all end up here, not just OKAY, so a test that expects OKAY
      // has to compare the id itself.
      r.words[0] = word(at + 4);
      at += 8;
    }
    replies.push_back(r);
  }
  EXPECT_EQ(at, bytes.size()) << "reply bytes left over";
  return replies;
}

// Gives each test a storage directory and a sibling, outside_, that no transfer may touch. Replies
// pile up in out_ over all Feed calls of a test, while the callbacks fill pushed_ and failed_, so
// a test can compare what the client is told with what the simulator is told.
class SyncSessionTest : public ::testing::Test {
 protected:
  SyncSessionTest() {
    fs::create_directories(root_);
    fs::create_directories(outside_);
    // canonical throws for a path that does not exist, so the directories are made first. With
    // symbolic links in the temporary path resolved, paths built from root_ can be compared as
    // they stand with those the session reports.
    root_ = fs::canonical(root_);
    NewSession();
  }

  // The session gets the root as a function that yields root_ as it is at the time of the call.
  // All three lambdas hold this, so the session must not be handed on beyond the fixture's life.
  void NewSession() {
    SyncEvents events;
    events.pushed = [this](const fs::path& p) { pushed_.push_back(p); };
    events.push_failed = [this](const std::string& m) { failed_.push_back(m); };
    session_ = std::make_unique<SyncSession>([this] { return root_.string(); },
                                             events);
  }

  // Feeds `bytes` in pieces of `piece`; false once the stream is to close.
  bool Feed(const std::string& bytes, std::size_t piece = 0) {
    // Zero means everything in one call. For empty bytes piece stays 0, but the loop is then not
    // entered, so it cannot spin and the result is true.
    if (piece == 0) piece = bytes.size();
    bool open = true;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // The remaining pieces are fed even after the session has asked to close, and only the last
      // answer is returned. A refusal in an early piece is seen only if the session keeps
      // answering false.
      open = session_->Feed(std::string_view(bytes).substr(at, piece), &out_);
    }
    return open;
  }

  std::string FileText(const fs::path& path) {
    std::string text;
    std::string error;
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a string.
    EXPECT_TRUE(ReadWholeFile(path.string(), &text, &error)) << error;
    return text;
  }

  // Files of unfinished transfers anywhere in the test directory.
  std::vector<std::string> LeftOvers() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      // UnfinishedTransferLeavesNothing also requires a match while a transfer is running. Without
      // that, a change of the temporary name would let the empty results elsewhere pass unnoticed.
      if (entry.path().filename().string().find(".push-") != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  // Must stay first: root_ and outside_ are initialised from it, and members are destroyed in
  // reverse order, so the session is gone before the directory object.
  velkor::testing::TempDir dir_;
  fs::path root_ = dir_.root() / "storage";
  fs::path outside_ = dir_.root() / "outside";
  std::unique_ptr<SyncSession> session_;
  std::string out_;
  std::vector<fs::path> pushed_;
  std::vector<std::string> failed_;
};

TEST_F(SyncSessionTest, StatTellsDirectoriesFilesAndMissingEntries) {
  fs::create_directories(root_ / "sdcard");
  std::ofstream(root_ / "sdcard" / "f.txt") << "12345";
  // utimensat takes the access time and then the modification time. Fixing both to a whole second
  // lets the third STAT word be compared exactly.
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "sdcard" / "f.txt").c_str(), times, 0), 0);

  ASSERT_TRUE(Feed(Request("STAT", "/") + Request("STAT", "/sdcard/f.txt") +
                   Request("STAT", "/sdcard/missing") +
                   Request("STAT", "/sdcard/f.txt/") +
                   Request("STAT", "/sdcard/../sdcard/f.txt")));
  const std::vector<Reply> r = Replies(out_);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_TRUE(S_ISDIR(r[0].words[0]));
  EXPECT_TRUE(S_ISREG(r[1].words[0]));
  EXPECT_EQ(r[1].words[1], 5u);
  EXPECT_EQ(r[1].words[2], 1600000000u);
  // A slash behind a file name and a '..' component are answered just like a missing entry, by a
  // STAT with mode 0. None of them is a FAIL, and the stream stays open.
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(r[i].id, "STAT");
    EXPECT_EQ(r[i].words[0], 0u) << "reply " << i << " should say: no such entry";
  }
}

// adb 29 packs a small file from SEND to DONE into one message and cuts big
// ones anywhere; the bytes must come out the same however they arrive.
class SyncSendPiecesTest : public SyncSessionTest,
                           public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SyncSendPiecesTest, StoresBytesModeAndTime) {
  // 65546 bytes need two DATA requests: one with a body of 65536, the largest accepted, and one
  // with the last 10.
  std::string content(65536 + 10, '\0');
  // 7 shares no factor with 256, so the pattern runs through all 256 byte values, zero and line
  // ends included, before it repeats.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const std::string stream =
      Send("/sdcard/new dir/a b.bin", S_IFREG | 0640) +
      Request("DATA", content.substr(0, 65536)) +
      Request("DATA", content.substr(65536)) + Done(1700000000);
  ASSERT_TRUE(Feed(stream, GetParam()));

  const std::vector<Reply> r = Replies(out_);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "OKAY") << r[0].message;
  const fs::path stored = root_ / "sdcard" / "new dir" / "a b.bin";
  EXPECT_EQ(FileText(stored), content);
  struct stat st {};
  ASSERT_EQ(::stat(stored.c_str(), &st), 0);
  // 0640 is not the default mode of Send, so a match shows that the bits came from this request.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtime, 1700000000);
  // Exactly one report for the whole file, and it carries the final path and not the temporary
  // name.
  EXPECT_EQ(pushed_, std::vector<fs::path>{stored});
  EXPECT_TRUE(LeftOvers().empty());

  // The stream stays open for the next file, which replaces this one.
  ASSERT_TRUE(Feed(Send("/sdcard/new dir/a b.bin") + Request("DATA", "new") + Done(1)));
  // Three bytes where 65546 stood: the old content has to go entirely, not just have its start
  // overwritten.
  EXPECT_EQ(FileText(stored), "new");
}

// 0 feeds the stream whole, 1 cuts it between any two bytes, even inside ids and lengths, and
// 4099, being odd, lets the cuts drift through words and bodies.
INSTANTIATE_TEST_SUITE_P(Pieces, SyncSendPiecesTest,
                         ::testing::Values(std::size_t{0}, std::size_t{1},
                                           std::size_t{4099}));

TEST_F(SyncSessionTest, PathFaceInfoGaveIsThatDirectory) {
  fs::create_directory(root_ / "11010119900101123X");
  // An absolute path of this host. It has to lead to the existing directory itself and not to a
  // copy of the whole path nested below root_.
  const std::string folder = (root_ / "11010119900101123X").string();
  ASSERT_TRUE(Feed(Send(folder + "/photo.jpg") + Request("DATA", "jpg") + Done(5)));
  EXPECT_EQ(Replies(out_).at(0).id, "OKAY");
  EXPECT_EQ(FileText(root_ / "11010119900101123X" / "photo.jpg"), "jpg");
}

TEST_F(SyncSessionTest, UnfinishedTransferLeavesNothing) {
  ASSERT_TRUE(Feed(Send("/sdcard/half.bin") + Request("DATA", "half")));
  EXPECT_FALSE(LeftOvers().empty()) << "the transfer should be under way";
  // Destroying the session before DONE is like a connection that breaks off: its destructor has to
  // remove the partial file.
  session_.reset();
  EXPECT_TRUE(LeftOvers().empty());
  EXPECT_FALSE(fs::exists(root_ / "sdcard" / "half.bin"));
}

// A SEND that cannot be stored: the data is taken up to DONE, then FAIL with
// the reason, and the stream closes. Nothing appears outside the storage.
struct RefusedSendCase {
  const char* name;
  std::string path;
  // The file type bits count too: S_IFLNK asks for a symbolic link to be made, which is refused
  // even though the path would do.
  unsigned mode;
  const char* reason;  // found in the FAIL message
};
void PrintTo(const RefusedSendCase& c, std::ostream* os) { *os << c.name; }

class SyncRefusedSendTest : public SyncSessionTest,
                            public ::testing::WithParamInterface<RefusedSendCase> {
};

TEST_P(SyncRefusedSendTest, FailsAtDone) {
  const RefusedSendCase& c = GetParam();
  // Each row gets the same link, file and directory, whichever it uses. The link leads to
  // outside_, so a write that followed it would show up in the is_empty check there.
  fs::create_directory_symlink(outside_, root_ / "link");
  std::ofstream(root_ / "plain") << "x";
  fs::create_directory(root_ / "dir");

  EXPECT_TRUE(Feed(Send(c.path, c.mode) + Request("DATA", "payload")))
      << "the failure waits for DONE";
  // The refusal is already certain here, yet no reply may go out before DONE has arrived.
  EXPECT_TRUE(out_.empty());
  // The STAT shares the feed with DONE, which shows that bytes behind the refusal are dropped and
  // not answered.
  EXPECT_FALSE(Feed(Done(1) + Request("STAT", "/")));
  const std::vector<Reply> r = Replies(out_);
  ASSERT_EQ(r.size(), 1u) << "nothing after the FAIL";
  EXPECT_EQ(r[0].id, "FAIL");
  EXPECT_NE(r[0].message.find(c.reason), std::string::npos) << r[0].message;
  EXPECT_EQ(failed_.size(), 1u);
  EXPECT_TRUE(pushed_.empty());
  EXPECT_TRUE(fs::is_empty(outside_));
  // This is where "/sdcard/../../escaped.bin" would end up if it were simply appended to root_:
  // one '..' leaves sdcard, the next leaves storage.
  EXPECT_FALSE(fs::exists(dir_.root() / "escaped.bin"));
  EXPECT_TRUE(LeftOvers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncRefusedSendTest,
    ::testing::Values(
        RefusedSendCase{"ParentComponent", "/sdcard/../../escaped.bin",
                        S_IFREG | 0644, "'..'"},
        RefusedSendCase{"ThroughSymbolicLink", "/link/escaped.bin",
                        S_IFREG | 0644, "not a directory"},
        RefusedSendCase{"UnderAFile", "/plain/x.bin", S_IFREG | 0644,
                        "not a directory"},
        RefusedSendCase{"OntoADirectory", "/dir", S_IFREG | 0644,
                        "Is a directory"},
        RefusedSendCase{"TrailingSlash", "/newdir/", S_IFREG | 0644,
                        "Is a directory"},
        RefusedSendCase{"DeviceRoot", "/", S_IFREG | 0644, "Is a directory"},
        RefusedSendCase{"SymbolicLinkItself", "/sdcard/l", S_IFLNK | 0777,
                        "symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests out of place end the stream at once with FAIL.
struct BadRequestCase {
  const char* name;
  // May begin with a valid SEND that sets up the state; the request behind it is then the one out
  // of place.
  std::string bytes;
  const char* reason;
};
void PrintTo(const BadRequestCase& c, std::ostream* os) { *os << c.name; }

class SyncBadRequestTest : public SyncSessionTest,
                           public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(SyncBadRequestTest, FailsAndCloses) {
  const BadRequestCase& c = GetParam();
  EXPECT_FALSE(Feed(c.bytes + Request("STAT", "/")));
  const std::vector<Reply> r = Replies(out_);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].id, "FAIL");
  EXPECT_NE(r[0].message.find(c.reason), std::string::npos) << r[0].message;
  EXPECT_FALSE(session_->Feed(Request("STAT", "/"), &out_)) << "stays closed";
  EXPECT_TRUE(LeftOvers().empty());
  // Holds for the rows that open with a valid SEND as well: neither a.bin nor its temporary file
  // may remain.
  EXPECT_TRUE(fs::is_empty(root_));
}

// PathTooLong is just one byte over the limit of 1024, so it also pins down where that limit lies.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncBadRequestTest,
    ::testing::Values(
        BadRequestCase{"DataWithoutSend", Request("DATA", "x"), "DATA without SEND"},
        BadRequestCase{"DoneWithoutSend", Done(1), "DONE without SEND"},
        // Refused from the header: the 70000 bytes never need to arrive.
        BadRequestCase{"DataChunkTooBig",
                       Send("/a.bin") + std::string("DATA") + Word(70000),
                       "more than 65536"},
        BadRequestCase{"SendDuringSend", Send("/a.bin") + Send("/b.bin"),
                       "previous file"},
        BadRequestCase{"PathTooLong", Request("STAT", std::string(1025, 'a')),
                       "longer than 1024"},
        BadRequestCase{"UnsupportedRequest", Request("RECV", "/a.bin"),
                       "unsupported sync request RECV"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncSessionTest, QuitClosesWithoutReply) {
  // False is the orderly end here. It differs from a refusal only by the empty out_, and the STAT
  // behind QUIT goes unanswered.
  EXPECT_FALSE(Feed(kQuit + Request("STAT", "/")));
  EXPECT_TRUE(out_.empty());
}

}  // namespace
}  // namespace recsim::adb
