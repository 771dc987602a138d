#include <ovparquet/host/error.hpp>
#include <ovparquet/host/iri.hpp>
#include <ovparquet/host/stream.hpp>
#include <ovparquet/host/ustring.hpp>

#include <gmock/gmock.h>
#include "../support/Files.hpp"
#include "../support/HostErrors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

namespace orvane::vfs {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

ustring u(const std::string& text) { return utf8_to_ustring(text); }
std::string n(const ustring& text) { return ustring_to_utf8(text); }

using ovtest::hostError;

std::string cwd() { return std::filesystem::current_path().string(); }

TEST(IriTest, RelativePathIsMadeAbsoluteAgainstWorkingDirectory) {
  const Iri iri = Iri::absolute(u"data/x.parquet");
  EXPECT_TRUE(iri.isLocal());
  EXPECT_EQ(n(iri.scheme()), "file");
  EXPECT_EQ(iri.localPath(), cwd() + "/data/x.parquet");
  EXPECT_EQ(n(iri.text()), "file://" + cwd() + "/data/x.parquet");
  EXPECT_TRUE(iri.authority().empty());
}

TEST(IriTest, RelativePathIsNormalisedLexically) {
  EXPECT_EQ(Iri::absolute(u"./a/../b.parquet").localPath(), cwd() + "/b.parquet");
  EXPECT_EQ(Iri::absolute(u"/tmp//x/./y/../z.parquet").localPath(), "/tmp/x/z.parquet");
}

TEST(IriTest, OneLetterPrefixIsNotAScheme) {
  const Iri iri = Iri::absolute(u"c:/x.parquet");
  EXPECT_TRUE(iri.isLocal());
  EXPECT_EQ(iri.localPath(), cwd() + "/c:/x.parquet");
}

TEST(IriTest, AbsolutePathTextIsPercentEncodedAndRoundTrips) {
  const std::string path = "/tmp/a b#c?d%e.parquet";
  const Iri iri = Iri::absolute(u(path));
  EXPECT_EQ(iri.localPath(), path);
  EXPECT_EQ(n(iri.text()), "file:///tmp/a%20b%23c%3Fd%25e.parquet");
  EXPECT_EQ(Iri::absolute(iri.text()).localPath(), path);
}

TEST(IriTest, NonAsciiCharactersStayInTheText) {
  const Iri iri = Iri::absolute(u"/tmp/été/数据.parquet");
  EXPECT_EQ(iri.text(), u"file:///tmp/été/数据.parquet");
  EXPECT_EQ(iri.path(), u"/tmp/été/数据.parquet");
  EXPECT_EQ(iri.localPath(), "/tmp/été/数据.parquet");
}

TEST(IriTest, FileIriFormsInAnyLetterCase) {
  for (const char16_t* text : {u"file:/tmp/x.parquet", u"file:///tmp/x.parquet", u"file://localhost/tmp/x.parquet",
                               u"FILE:///tmp/x.parquet", u"File://LocalHost/tmp/x.parquet", u"fIlE:/tmp/x.parquet"}) {
    SCOPED_TRACE(n(text));
    const Iri iri = Iri::absolute(text);
    EXPECT_TRUE(iri.isLocal());
    EXPECT_EQ(iri.localPath(), "/tmp/x.parquet");
  }
  EXPECT_EQ(Iri::absolute(u"FILE:///tmp/x").scheme(), u"FILE");
}

TEST(IriTest, FileIriIsPercentDecoded) {
  const Iri iri = Iri::absolute(u"file:///tmp/a%20b%C3%A9%23.parquet");
  EXPECT_EQ(iri.localPath(), "/tmp/a bé#.parquet");
  EXPECT_EQ(iri.path(), u"/tmp/a bé#.parquet");
}

TEST(IriTest, OtherSchemesKeepTextAndSplitAuthority) {
  const Iri iri = Iri::absolute(u"s3://bucket/dir/key%20one.parquet");
  EXPECT_FALSE(iri.isLocal());
  EXPECT_EQ(iri.scheme(), u"s3");
  EXPECT_EQ(iri.authority(), u"bucket");
  EXPECT_EQ(iri.path(), u"/dir/key one.parquet");
  EXPECT_EQ(iri.text(), u"s3://bucket/dir/key%20one.parquet");
  const auto error = hostError([&] { (void)iri.localPath(); });
  EXPECT_EQ(error.first, "ORVANE:host:NotLocal");
  EXPECT_THAT(error.second, HasSubstr("s3://bucket/dir/key%20one.parquet"));
}

TEST(IriTest, CredentialsAreStrippedFromTextAndAuthority) {
  const Iri s3 = Iri::absolute(u"s3://user:secret@bucket/key");
  EXPECT_EQ(s3.text(), u"s3://bucket/key");
  EXPECT_EQ(s3.authority(), u"bucket");
  EXPECT_EQ(s3.path(), u"/key");
  EXPECT_THAT(n(s3.text()), Not(HasSubstr("secret")));

  const Iri hdfs = Iri::absolute(u"hdfs://me:p@ss@namenode:8020/data/x");
  EXPECT_EQ(hdfs.text(), u"hdfs://namenode:8020/data/x");
  EXPECT_EQ(hdfs.authority(), u"namenode:8020");

  const Iri local = Iri::absolute(u"file://user:pw@localhost/tmp/x");
  EXPECT_THAT(n(local.text()), Not(HasSubstr("pw")));
  EXPECT_EQ(local.localPath(), "/tmp/x");
}

TEST(IriTest, CredentialsDoNotLeakIntoErrors) {
  const auto malformed = hostError([] { Iri::absolute(u"s3://user:secret@bucket/%zz"); });
  EXPECT_EQ(malformed.first, "ORVANE:host:MalformedIri");
  EXPECT_THAT(malformed.second, Not(HasSubstr("secret")));

  CleanupFile guard(OpenMode::Read, CleanupPolicy::Keep);
  const auto unsupported = hostError([&] { openBinaryStream(u"ftp://user:secret@host/x", guard, OpenMode::Read, true); });
  EXPECT_EQ(unsupported.first, "ORVANE:host:UnsupportedScheme");
  EXPECT_THAT(unsupported.second, Not(HasSubstr("secret")));
  EXPECT_THAT(unsupported.second, HasSubstr("ftp://host/x"));
}

TEST(IriTest, UnknownSchemeRaisesUnsupportedScheme) {
  CleanupFile guard(OpenMode::Read, CleanupPolicy::Keep);
  for (const std::string text : {"ftp://host/file.parquet", "nosuch+scheme://x/y", "Gopher:/x"}) {
    SCOPED_TRACE(text);
    const auto error = hostError([&] { openBinaryStream(u(text), guard, OpenMode::Read, true); });
    EXPECT_EQ(error.first, "ORVANE:host:UnsupportedScheme");
    EXPECT_THAT(error.second, HasSubstr(text));
    EXPECT_THAT(error.second, HasSubstr("'" + text.substr(0, text.find(':')) + "'"));
  }
}

// A scheme served from memory, to see that registered openers are found by
// scheme in any letter case and receive the parsed location.
class MemoryHandle : public FileHandle {
 public:
  explicit MemoryHandle(const std::string& content) : mContent(content) {
    setg(mContent.data(), mContent.data(), mContent.data() + mContent.size());
  }
  bool isOpen() const override { return mOpen; }
  void close() override { mOpen = false; }

 private:
  std::string mContent;
  bool mOpen = true;
};

TEST(IriTest, RegisteredSchemeIsFoundIgnoringCase) {
  ustring seenPath;
  registerScheme("MemTest", [&](const Iri& location, CleanupFile&, OpenMode, bool) {
    seenPath = location.path();
    OpenedFile opened;
    opened.handle = std::make_unique<MemoryHandle>("hello");
    opened.size = 5;
    return opened;
  });
  CleanupFile guard(OpenMode::Read, CleanupPolicy::Keep);
  auto stream = openBinaryStream(u"memtest://k:s@box/some/key", guard, OpenMode::Read, true);
  EXPECT_EQ(seenPath, u"/some/key");
  EXPECT_EQ(stream->location().text(), u"memtest://box/some/key");
  EXPECT_EQ(stream->size(), 5);
  std::string text(5, '\0');
  stream->read(text.data(), 5);
  EXPECT_EQ(text, "hello");
  registerScheme("memtest", nullptr);
  const auto error = hostError([&] { openBinaryStream(u"memtest://box/key", guard, OpenMode::Read, true); });
  EXPECT_EQ(error.first, "ORVANE:host:UnsupportedScheme");
}

TEST(IriTest, MalformedIrisAreRejected) {
  for (const std::string text : {"s3:", "s3://", "file:///tmp/%zz", "file:///tmp/x%4", "file:///tmp/x%",
                                 "file://otherhost/tmp/x", "file:relative/x", "file://", "file:///tmp/x?y",
                                 "file:///tmp/x#frag", "file:///tmp/%00x", "s3://bucket/\x01key",
                                 "s3://bucket/%FF%FE"}) {
    SCOPED_TRACE(text);
    const auto error = hostError([&] { Iri::absolute(u(text)); });
    EXPECT_EQ(error.first, "ORVANE:host:MalformedIri");
    EXPECT_THAT(error.second, StartsWith("'"));
  }
  const auto error = hostError([] { Iri::absolute(u"file:///tmp/%zz"); });
  EXPECT_THAT(error.second, HasSubstr("%zz"));
}

TEST(IriTest, InvalidUtf16IsRejected) {
  ustring text = u"/tmp/x";
  text.push_back(static_cast<char16_t>(0xD800));
  EXPECT_THROW(Iri::absolute(text), HostError);
}

TEST(IriTest, EmptyNameRaisesEmptyName) {
  EXPECT_EQ(hostError([] { Iri::absolute(u""); }).first, "ORVANE:host:EmptyName");
  CleanupFile guard(OpenMode::Read, CleanupPolicy::Keep);
  EXPECT_EQ(hostError([&] { openBinaryStream(u"", guard, OpenMode::Read, true); }).first, "ORVANE:host:EmptyName");
}

}  // namespace
}  // namespace orvane::vfs

namespace orvane::vfs {
namespace {

TEST(IriTest, SecretQueryParametersNeverReachTheText) {
  const Iri iri = Iri::absolute(
      u"s3://bucket/key.parquet?endpoint_override=127.0.0.1:9000&secret_key=S3CRET&X-Amz-Signature=abc&scheme=http");
  EXPECT_EQ(iri.text(), u"s3://bucket/key.parquet?endpoint_override=127.0.0.1:9000&scheme=http");
  EXPECT_EQ(iri.path(), u"/key.parquet");
  ASSERT_EQ(iri.queryParameters().size(), 4u);
  EXPECT_EQ(iri.queryParameters()[1], (std::pair<std::string, std::string>{"secret_key", "S3CRET"}));
  EXPECT_EQ(iri.queryParameters()[0].second, "127.0.0.1:9000");
}

TEST(IriTest, UserInformationIsKeptOnlyForTheOpener) {
  const Iri iri = Iri::absolute(u"s3://AKEY:a%2Fsecret@bucket/key");
  EXPECT_EQ(iri.text(), u"s3://bucket/key");
  EXPECT_EQ(iri.userInformation(), "AKEY:a/secret");
  EXPECT_EQ(iri.authority(), u"bucket");
}

TEST(IriTest, AQueryOfOnlySecretsLeavesNoQuestionMark) {
  EXPECT_EQ(Iri::absolute(u"s3://b/k?access_key=A&session_token=T").text(), u"s3://b/k");
  EXPECT_EQ(Iri::absolute(u"s3://b/k?token=T#part").text(), u"s3://b/k#part");
}

TEST(IriTest, AFileLocationWithASecretOnlyQueryIsStillRefused) {
  EXPECT_EQ(hostError([] { Iri::absolute(u"file:///tmp/x?token=abc"); }).first, "ORVANE:host:MalformedIri");
}

TEST(ListingTest, LocalDirectoryListsItsFilesRecursivelyAsNamed) {
  ovtest::TempDir dir;
  std::filesystem::create_directories(dir.file("sub"));
  for (const std::string name : {"b.parquet", "a.txt", "sub/c.parquet", ".hidden"}) ovtest::writeBytes(dir.file(name), "x");
  const Listing listing = listLocation(u(dir.path()));
  ASSERT_TRUE(listing.isDirectory);
  std::vector<std::string> names;
  for (const auto& f : listing.files) names.push_back(n(f));
  EXPECT_EQ(names, (std::vector<std::string>{dir.file(".hidden"), dir.file("a.txt"), dir.file("b.parquet"),
                                             dir.file("sub/c.parquet")}));
  EXPECT_FALSE(listLocation(u(dir.file("b.parquet"))).isDirectory);
  EXPECT_FALSE(listLocation(u(dir.file("missing"))).isDirectory);
  EXPECT_EQ(hostError([] { listLocation(u"gopher://x/y"); }).first, "ORVANE:host:UnsupportedScheme");
}

TEST(HdfsTest, WithoutANativeClientOpeningSaysWhatIsMissing) {
  ::unsetenv("JAVA_HOME");
  ::unsetenv("CLASSPATH");
  CleanupFile guard(OpenMode::Read, CleanupPolicy::Keep);
  auto [id, text] = hostError([&] { openBinaryStream(u"hdfs://namenode:8020/data/x.parquet", guard, OpenMode::Read, true); });
  EXPECT_EQ(id, "ORVANE:host:HdfsUnavailable");
  EXPECT_THAT(text, HasSubstr("hdfs://namenode:8020/data/x.parquet"));
  EXPECT_THAT(text, HasSubstr("JAVA_HOME is not set"));
  EXPECT_THAT(text, HasSubstr("CLASSPATH is not set"));

  ::setenv("JAVA_HOME", "/nonexistent/java", 1);
  ::setenv("CLASSPATH", "/nonexistent/hadoop.jar", 1);
  ::setenv("ARROW_LIBHDFS_DIR", "/nonexistent/hadoop/lib/native", 1);
  std::tie(id, text) = hostError([&] { openBinaryStream(u"hdfs://namenode:8020/data/x.parquet", guard, OpenMode::Read, true); });
  EXPECT_EQ(id, "ORVANE:host:HdfsUnavailable");
  EXPECT_THAT(text, HasSubstr("libhdfs cannot be loaded"));
  ::unsetenv("JAVA_HOME");
  ::unsetenv("CLASSPATH");
  ::unsetenv("ARROW_LIBHDFS_DIR");
}

}  // namespace
}  // namespace orvane::vfs
