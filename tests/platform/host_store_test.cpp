// The host stand-ins (posix only): the event log store with the error codes
// the monitor acts on, the folder-tree registry and the .mc message files.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <type_traits>

#include "eventlog_world.h"
#include "platform/eventlog.h"
#include "platform/msgmodule.h"
#include "platform/registry.h"

namespace {

using eventlogtest::HostWorldTest;

// An event log handle, a registry key and a message module are types of
// their own: none of them can be passed where another one is wanted.
template <typename A, typename B>
constexpr bool kApart = !std::is_convertible<A, B>::value && !std::is_convertible<B, A>::value;
// Checked while compiling, in both directions. Were all three plain void pointers, each would
// convert to the others and the build would stop here.
static_assert(kApart<platform::EventLogHandle, platform::RegistryKey>, "event log handle and registry key");
static_assert(kApart<platform::EventLogHandle, platform::MessageModule>, "event log handle and message module");
static_assert(kApart<platform::RegistryKey, platform::MessageModule>, "registry key and message module");

// A seek read starts at the record number passed in; a sequential read goes on from the handle's
// own position, which is why the tests pass 0 as the number with kBackwards.
const unsigned long kForwards = platform::kEventLogSeekRead | platform::kEventLogForwardsRead;
const unsigned long kBackwards = platform::kEventLogSequentialRead | platform::kEventLogBackwardsRead;

// Adds readOne to the host world: it makes one read, hands back the error code for the caller to
// judge, and checks the framing of the returned bytes itself whenever the read succeeds.
class HostStore : public HostWorldTest {
 protected:
  // One read; the record number of the first record returned, or 0.
  unsigned long readOne(platform::EventLogHandle h, unsigned long flags, std::uint32_t number, bool wide,
                        std::uint32_t size, std::uint32_t* first, std::uint32_t* needed = nullptr) {
    // The buffer has exactly the size told to the read, so a small size forces the case where a
    // record does not fit.
    std::vector<unsigned char> buf(size);
    std::uint32_t read = 0, need = 0;
    unsigned long e = platform::systemEventLog().read(h, flags, number, wide, buf.data(), size, &read, &need);
    *first = read >= 12 ? platform::readLe32(buf.data() + 8) : 0;
    // Filled on failure too, since the size needed matters just when the buffer was too small.
    if (needed) *needed = need;
    if (e == 0) {
      // Whatever was returned frames as whole records.
      std::size_t at = 0;
      // Walks from record to record by the length at the start of each.
      while (at < read) {
        std::uint32_t len = platform::readLe32(buf.data() + at);
        EXPECT_TRUE(platform::isWellFormedEventRecord(buf.data() + at, read - at));
        // A zero length would keep the walk on the same spot for ever.
        if (len == 0) break;
        at += len;
      }
      // The lengths must add up to the byte count exactly: a partial record at the end would make
      // the two differ.
      EXPECT_EQ(read, at);
    }
    return e;
  }
  std::string logFile(const std::string& log) { return dir.path() + "/eventlog/" + log + ".evt"; }
};

TEST_F(HostStore, ReadsForwardsFromARecordNumberAndBackwardsFromTheNewest) {
  addLog("Application");
  // Writes records 1 to 5 with the event ids 100 to 104, so record number and event id cannot be
  // mistaken for each other.
  for (int i = 0; i < 5; ++i) write("Application", "Src", 100 + i, 4, {"s" + std::to_string(i)});
  platform::EventLogApi& api = platform::systemEventLog();
  platform::EventLogHandle h = api.open("application");  // names without regard to case
  ASSERT_NE(nullptr, h);
  std::uint32_t first = 0;
  // Backwards the newest record comes first in the buffer, so the first number is 5.
  EXPECT_EQ(0u, readOne(h, kBackwards, 0, false, 20000, &first));
  EXPECT_EQ(5u, first);
  EXPECT_EQ(0u, readOne(h, kForwards, 3, false, 20000, &first));
  EXPECT_EQ(3u, first);
  // The same handle serves narrow and wide reads in turn; the form is chosen per read.
  EXPECT_EQ(0u, readOne(h, kForwards, 4, true, 20000, &first));
  EXPECT_EQ(4u, first);
  // One past the newest record is the end of the log, not a bad parameter. A reader can ask for
  // the next number again later.
  EXPECT_EQ(platform::kErrorHandleEof, readOne(h, kForwards, 6, false, 20000, &first));
  write("Application", "Src", 200, 4);
  // The handle opened before the write sees the new record without being reopened.
  EXPECT_EQ(0u, readOne(h, kForwards, 6, false, 20000, &first));
  EXPECT_EQ(6u, first);
  api.close(h);
}

TEST_F(HostStore, NarrowReadsConvertTheWideRecords) {
  addLog("System");
  write("System", "S\xc3\xa9rvice", 7036, 4, {"\xe4\xb8\xad"});
  platform::EventLogHandle h = platform::systemEventLog().open("System");
  for (bool wide : {false, true}) {
    std::vector<unsigned char> buf(20000);
    std::uint32_t read = 0, need = 0;
    // A seek read, so both rounds get record 1 whatever the round before has read.
    ASSERT_EQ(0u, platform::systemEventLog().read(h, kForwards, 1, wide, buf.data(), 20000, &read, &need));
    platform::EventRecordContent c;
    ASSERT_TRUE(platform::parseEventRecord(buf.data(), read, wide, &c));
    EXPECT_EQ(u"S\u00e9rvice", c.sourceName);
    // U+00E9 in the source name survives both forms, but U+4E2D does not fit one byte and is '?'
    // in the narrow one.
    EXPECT_EQ(wide ? u"\u4e2d" : u"?", c.strings.at(0));
  }
  platform::systemEventLog().close(h);
}

TEST_F(HostStore, ErrorCodes) {
  addLog("Application");
  // The 30000 characters make record 1 larger than the 20000 bytes offered below, even in narrow
  // form.
  write("Application", "Src", 1, 4, {std::string(30000, 'x')});
  write("Application", "Src", 2, 4);
  platform::EventLogApi& api = platform::systemEventLog();
  platform::EventLogHandle h = api.open("Application");
  std::uint32_t first = 0, needed = 0;

  // The record does not fit: 122 with the size it needs.
  EXPECT_EQ(platform::kErrorInsufficientBuffer, readOne(h, kForwards, 1, false, 20000, &first, &needed));
  // More than the text alone, because the record also carries its fixed part and names.
  EXPECT_GT(needed, 30000u);
  // The failed read leaves the handle usable, and a seek gets past the large record.
  EXPECT_EQ(0u, readOne(h, kForwards, 2, false, 20000, &first));

  // A cleared log: 1503 on the handle opened before, fine on a new one.
  ASSERT_EQ(0u, platform::clearEventLog("Application"));
  // Record 2 is gone, but the answer is the changed file and not the end of the log, which tells a
  // reader to reopen and start over.
  EXPECT_EQ(platform::kErrorEventLogFileChanged, readOne(h, kForwards, 2, false, 20000, &first));
  api.close(h);
  h = api.open("Application");
  // On the new handle the cleared log is merely empty, so a read meets its end.
  EXPECT_EQ(platform::kErrorHandleEof, readOne(h, kBackwards, 0, false, 20000, &first));
  write("Application", "Src", 3, 4);
  EXPECT_EQ(0u, readOne(h, kForwards, 1, false, 20000, &first));  // numbering starts again
  EXPECT_EQ(1u, first);
  api.close(h);

  // An unknown name gives no handle; no other log is opened in its place.
  EXPECT_EQ(nullptr, api.open("NoSuchLog"));
}

TEST_F(HostStore, DamagedFilesGive1500) {
  struct Case {
    const char* what;
    std::size_t at;  // offset in the file of the byte to change (from its end when negative)
    // When this is not 0 it is used instead of the offset: -4 is the first byte of the trailing
    // length at the end of the file.
    long fromEnd;
    // The single byte written there. For the trailing length it is 1 in the lowest byte, which no
    // length that is a multiple of four can have.
    unsigned char value;
  } cases[] = {
      {"header", 0, 0, 'X'},
      {"record length", 16, 0, 0xff},
      {"signature", 20, 0, 0},
      {"trailing length", 0, -4, 0x01},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case gets a host root of its own, so the damage of one round cannot reach the next and
    // the record is number 1 every time.
    testsupport::TempDir world;
    platform::setEnv(platform::kHostRootVariable, world.path());
    addLog("Application");
    write("Application", "Src", 1, 4, {"x"});
    std::string path = world.path() + "/eventlog/Application.evt";
    std::string content = testsupport::readFile(path);
    // The negative value is added in unsigned arithmetic, which wraps to the right place: 200 and
    // -4 give 196.
    std::size_t at = k.fromEnd ? content.size() + k.fromEnd : k.at;
    content[at] = static_cast<char>(k.value);
    testsupport::writeFile(path, content);
    platform::EventLogHandle h = platform::systemEventLog().open("Application");
    // Opening succeeds even on a damaged file; the damage is reported by the reads.
    ASSERT_NE(nullptr, h);
    std::uint32_t first = 0;
    EXPECT_EQ(platform::kErrorEventLogFileCorrupt, readOne(h, kForwards, 1, false, 20000, &first));
    // The backwards read starts at the other end of the file, so both directions have to notice
    // the same damage.
    EXPECT_EQ(platform::kErrorEventLogFileCorrupt, readOne(h, kBackwards, 0, false, 20000, &first));
    platform::systemEventLog().close(h);
  }
  // A record cut short at the end of the file.
  platform::setEnv(platform::kHostRootVariable, dir.path());
  // The root is the fixture's folder again, since the folders of the cases are gone and logFile
  // builds its path from this one.
  addLog("System");
  write("System", "Src", 1, 4, {"x"});
  std::string path = logFile("System");
  std::string content = testsupport::readFile(path);
  // Takes the 4 bytes of the trailing length and 6 more, so the length at the start of the record
  // reaches beyond the file.
  testsupport::writeFile(path, content.substr(0, content.size() - 10));
  platform::EventLogHandle h = platform::systemEventLog().open("System");
  std::uint32_t first = 0;
  EXPECT_EQ(platform::kErrorEventLogFileCorrupt, readOne(h, kForwards, 1, false, 20000, &first));
  platform::systemEventLog().close(h);
}

TEST_F(HostStore, RandomDamageGivesErrorsOrWholeRecords) {
  addLog("Application");
  // Text lengths from 0 to 133 give records of many sizes, so the same damage offsets fall on
  // different fields.
  for (int i = 0; i < 20; ++i) write("Application", "Src", 1, 4, {std::string(static_cast<std::size_t>(i * 7), 'x')});
  const std::string path = logFile("Application");
  const std::string clean = testsupport::readFile(path);
  // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
  std::mt19937 random(11);
  // What a damaged log may answer. The code for a changed file is not among them, because the log
  // was not cleared.
  const std::set<unsigned long> allowed = {0, platform::kErrorHandleEof, platform::kErrorInvalidParameter,
                                           platform::kErrorInsufficientBuffer, platform::kErrorEventLogFileCorrupt};
  for (int round = 0; round < 200; ++round) {
    std::string damaged = clean;
    // Offsets start at 16, behind the file header, so the damage falls on the records. The places
    // may coincide, so up to three bytes change.
    for (int n = 0; n < 3; ++n) damaged[16 + random() % (damaged.size() - 16)] = static_cast<char>(random());
    testsupport::writeFile(path, damaged);
    platform::EventLogHandle h = platform::systemEventLog().open("Application");
    ASSERT_NE(nullptr, h);
    std::uint32_t first = 0;
    // Goes to 21, one past the 20 records written. Odd numbers are read narrow and even ones wide,
    // and readOne checks the framing of whatever succeeds.
    for (std::uint32_t number = 1; number <= 21; ++number) {
      EXPECT_EQ(1u, allowed.count(readOne(h, kForwards, number, number % 2 == 0, 600, &first)));
    }
    // More reads than there are records, so that the sequential position can also run into the
    // start of the log.
    for (int n = 0; n < 25; ++n) EXPECT_EQ(1u, allowed.count(readOne(h, kBackwards, 0, false, 300, &first)));
    platform::systemEventLog().close(h);
  }
}

TEST_F(HostStore, RegistryKeysAndValuesWithoutRegardToCase) {
  ASSERT_TRUE(platform::createLocalMachineKey("SYSTEM\\Top\\beta"));
  // Spelled in another case than the line above, yet it must land under the same parent key for
  // the enumeration below to find all three.
  ASSERT_TRUE(platform::createLocalMachineKey("system\\TOP\\Alpha"));
  ASSERT_TRUE(platform::createLocalMachineKey("SYSTEM\\Top\\" + std::string(100, 'z')));
  ASSERT_TRUE(platform::setLocalMachineString("SYSTEM\\top\\Alpha", "EventMessageFile", "a.mc;b.mc"));
  platform::RegistryKey k = platform::openLocalMachineKey("system\\top");
  ASSERT_NE(nullptr, k);
  std::string name;
  ASSERT_TRUE(platform::enumSubKey(k, 0, 100, &name));
  // Created after beta but listed before it: the order follows the names, not the creation. The
  // name comes back as it was spelled when created.
  EXPECT_EQ("Alpha", name);
  ASSERT_TRUE(platform::enumSubKey(k, 1, 100, &name));
  EXPECT_EQ("beta", name);
  EXPECT_FALSE(platform::enumSubKey(k, 2, 100, &name));  // 100 characters do not fit the buffer
  // One more than the 100 characters, for the terminating zero. The same index failed just before
  // with room for 100, so the failure was about size and not about the end of the list.
  EXPECT_TRUE(platform::enumSubKey(k, 2, 101, &name));
  platform::closeKey(k);

  k = platform::openLocalMachineKey("SYSTEM\\TOP\\ALPHA");
  std::string value;
  EXPECT_TRUE(platform::queryStringValue(k, "eventmessagefile", 100, &value));
  EXPECT_EQ("a.mc;b.mc", value);
  EXPECT_FALSE(platform::queryStringValue(k, "EventMessageFile", 9, &value));  // with its zero it needs 10
  EXPECT_FALSE(platform::queryStringValue(k, "Other", 100, &value));
  platform::closeKey(k);
  EXPECT_EQ(nullptr, platform::openLocalMachineKey("SYSTEM\\Nothing"));

  // Names from records (a source name, a log name) never leave the host's folders.
  for (const char* key : {"SYSTEM\\Top\\..", "SYSTEM\\..\\..", "SYSTEM\\Top\\.", "SYSTEM/Top"}) {
    SCOPED_TRACE(key);
    // A '/' has to be refused as well as the dots: on this kind of host it separates folders, so
    // it would be a second way to spell a path.
    EXPECT_EQ(nullptr, platform::openLocalMachineKey(key));
    EXPECT_FALSE(platform::createLocalMachineKey(std::string(key) + "\\x"));
  }
  // Would step out of the folder that holds the logs.
  EXPECT_EQ(nullptr, platform::systemEventLog().open("../registry"));
  EXPECT_NE(0u, platform::createEventLog("a/b"));
}

TEST_F(HostStore, MessageFilesFormatWithTheInsertionRules) {
  // The id must match in full, severity and facility included: 0xcfff03ea ends in 0x3ea, which is
  // 1002, yet asking for 1002 alone finds nothing.
  platform::MessageModule m =
      platform::loadMessageModule(testsupport::sourceDir() + "/tests/support/test_messages.mc");
  ASSERT_NE(nullptr, m);
  struct Case {
    std::uint32_t id;
    std::vector<std::string> strings;
    std::string text;
  } cases[] = {
      {1000, {"Spooler", "running"}, "The Spooler service entered the running state.\r\n"},
      {1001, {"q"}, "Tab\tpercent% stop. bang! quoteq missing[]"},
      {0xcfff03ea, {"C:", "gone"}, "Disk C: failed:\r\ngone\r\n"},
      {1002, {}, ""},  // without its severity and facility it is another message
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    std::string text;
    bool ok = platform::formatModuleMessage(m, k.id, k.strings, 1024, &text);
    // An empty expected text marks a message that must not be found.
    EXPECT_EQ(!k.text.empty(), ok);
    if (ok) {
      EXPECT_EQ(k.text, text);
    }
  }
  std::string text;
  // With 1100 characters inserted the text passes the limit of 1024. That is a failure, not a
  // shortened text.
  EXPECT_FALSE(platform::formatModuleMessage(m, 1000, {std::string(1100, 'a'), "b"}, 1024, &text));
  platform::freeMessageModule(m);

  testsupport::writeFile(dir.file("empty.mc"), "; nothing here\n");
  // A file that exists but defines no message is refused just like one that is absent.
  EXPECT_EQ(nullptr, platform::loadMessageModule(dir.file("empty.mc")));
  EXPECT_EQ(nullptr, platform::loadMessageModule(dir.file("absent.mc")));
}

}  // namespace

namespace {

// Without a host root the host is a bare machine: the three standard logs,
// empty, and nothing else.
TEST(BareHost, HasTheThreeStandardLogsEmpty) {
  // No fixture sets the host root here, so the test clears the variable itself: an earlier test
  // may have left it set.
  platform::setEnv(platform::kHostRootVariable, "");
  platform::RegistryKey k = platform::openLocalMachineKey("SYSTEM\\CurrentControlSet\\Services\\Eventlog");
  ASSERT_NE(nullptr, k);
  std::vector<std::string> names;
  std::string name;
  // enumSubKey fails at the first index past the last key, which ends the loop.
  for (unsigned long i = 0; platform::enumSubKey(k, i, 100, &name); ++i) names.push_back(name);
  platform::closeKey(k);
  EXPECT_EQ((std::vector<std::string>{"Application", "Security", "System"}), names);
  k = platform::openLocalMachineKey("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\System");
  ASSERT_NE(nullptr, k);
  EXPECT_FALSE(platform::enumSubKey(k, 0, 100, &name));
  EXPECT_FALSE(platform::queryStringValue(k, "EventMessageFile", 100, &name));
  platform::closeKey(k);
  EXPECT_EQ(nullptr, platform::openLocalMachineKey("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Other"));

  platform::EventLogHandle h = platform::systemEventLog().open("security");
  ASSERT_NE(nullptr, h);
  unsigned char buf[100];
  // Starts at 1 so that the check for 0 below proves that the read itself has set it.
  std::uint32_t read = 1, needed = 0;
  EXPECT_EQ(platform::kErrorHandleEof, platform::systemEventLog().read(h, kBackwards, 0, false, buf, 100, &read, &needed));
  EXPECT_EQ(0u, read);
  platform::systemEventLog().close(h);
  EXPECT_EQ(nullptr, platform::systemEventLog().open("Other"));
}

}  // namespace
