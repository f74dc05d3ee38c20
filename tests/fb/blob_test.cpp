/*
 * Runs blobs through the client layer against a table whose body column carries a bzip2 subtype.
 * The fixture registers the filter on db_.attachment() alone, so an attachment from db_.Attach()
 * reads and writes the stored bytes as they are. The tests use that pair to see compression from
 * both sides, and the last one streams an unfiltered blob in pieces.
 */
#include <gtest/gtest.h>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

class BlobTest : public testsupport::FbTest {
 protected:
  void SetUp() override {
    // The subtype of body has to equal kBzip2BlobSubType, since the filter is registered for that
    // number.
    db_.Execute({"create table docs (id integer, body blob sub_type -15, raw_data blob sub_type binary)"});
    db_.attachment().RegisterBlobFilter(fb::kBzip2BlobSubType, std::make_shared<fb::Bzip2BlobFilter>());
  }
};

// Adds whole rows, so the result can overshoot size by part of a row. The id comes from the length
// so far: the first row has id 0 and is 29 bytes long, so the second has id 29.
std::string Repetitive(size_t size) {
  std::string text;
  while (text.size() < size) {
    text += "<row id=\"" + std::to_string(text.size() % 977) + "\">Товар</row>\n";
  }
  return text;
}

TEST_F(BlobTest, Bzip2SubTypeRoundTripsAndIsStoredCompressed) {
  const std::string body = Repetitive(300000);
  fb::Transaction tx(db_.attachment());
  fb::Statement insert(tx, "insert into docs (id, body) values (1, :body)");
  insert.SetParam("body", fb::Bytes{body});
  insert.Execute();
  tx.Commit();

  fb::Statement select(tx, "select body from docs");
  select.Execute();
  ASSERT_TRUE(select.Fetch());
  EXPECT_EQ(select.Get(0), fb::Value(fb::Bytes{body}));
  // A raw open skips the filter, so this is the compressed stream, which begins with the bzip2
  // signature.
  const std::string stored = select.OpenBlob(0, /*raw=*/true).ReadAll();
  EXPECT_EQ(stored.substr(0, 3), "BZh");
  EXPECT_LT(stored.size(), body.size() / 10);

  // Another attachment without the filter sees the stored form.
  fb::Attachment plain = db_.Attach();
  fb::Transaction ptx(plain);
  fb::Statement raw(ptx, "select body from docs");
  raw.Execute();
  ASSERT_TRUE(raw.Fetch());
  EXPECT_EQ(raw.Get(0), fb::Value(fb::Bytes{stored}));
}

TEST_F(BlobTest, DamagedCompressedBlobIsAnErrorNotData) {
  fb::Attachment plain = db_.Attach();
  {
    fb::Transaction tx(plain);
    fb::Statement insert(tx, "insert into docs (id, body) values (1, :body)");
    // The text has the bzip2 signature but no valid stream behind it. It is written without the
    // filter, because the filter would compress it into a good blob.
    insert.SetParam("body", fb::Bytes{"BZh9 not really bzip2"});
    insert.Execute();
    tx.Commit();
  }
  fb::Transaction tx(db_.attachment());
  fb::Statement select(tx, "select body from docs");
  select.Execute();
  ASSERT_TRUE(select.Fetch());
  EXPECT_THROW(select.Get(0), fb::Error);
}

TEST_F(BlobTest, LargeBlobsStreamInPieces) {
  fb::Transaction tx(db_.attachment());
  fb::BlobWriter writer(tx, fb::kBlobSubTypeBinary);
  std::string expected;
  for (int i = 0; i < 64; ++i) {
    const std::string piece(50000, static_cast<char>('a' + i % 26));
    writer.Write(piece);
    expected += piece;
  }
  const fb::BlobId id = writer.Close();
  fb::Statement insert(tx, "insert into docs (id, raw_data) values (2, :data)");
  // Binds the id of the closed blob, not its 3,200,000 bytes; the id is used in the transaction
  // that wrote it.
  insert.SetParam("data", id);
  insert.Execute();

  fb::Statement select(tx, "select raw_data from docs where id = 2");
  select.Execute();
  ASSERT_TRUE(select.Fetch());
  fb::BlobReader reader = select.OpenBlob(0);
  EXPECT_EQ(reader.StoredLength(), expected.size());
  std::string read;
  int pieces = 0;
  while (auto piece = reader.ReadPiece()) {
    read += *piece;
    ++pieces;
  }
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(read, expected);
}

}  // namespace
