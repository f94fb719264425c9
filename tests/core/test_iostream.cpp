// Typed little-endian stream forms, nested blocks and the zlib container.  These byte forms
// are the document file format, so the tests compare exact bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/iostream.h"
#include "core_test_util.h"

using namespace zt;
using zt_test::Hex;

namespace {

template <class F>
std::vector<uint8_t> Written(F&& write) {
  TMemoryStream ms;
  TIOStream sw(ms);
  write(sw);
  return ms.Bytes();
}

std::vector<uint8_t> Int64Bytes(int64_t n) {
  std::vector<uint8_t> v(8);
  std::memcpy(v.data(), &n, 8);
  return v;
}

// Packs `inflated` with zlib's own one-shot compressor (level 9, window 15).
std::vector<uint8_t> Compress2(const std::vector<uint8_t>& inflated) {
  uLongf len = compressBound(static_cast<uLong>(inflated.size()));
  std::vector<uint8_t> out(len);
  EXPECT_EQ(compress2(out.data(), &len, inflated.data(), static_cast<uLong>(inflated.size()), 9), Z_OK);
  out.resize(len);
  return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// ---- fixed-size forms ------------------------------------------------------------------------

TEST(IOStreamForms, FixedSizeValuesAreLittleEndian) {
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(int32_t{-2}); }), Hex({0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(int32_t{0x01020304}); }), Hex({4, 3, 2, 1}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(true); }), Hex({1}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(false); }), Hex({0}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(1.5); }), Hex({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  EXPECT_EQ(Written([](TIOStream& s) { s.WriteSingle(1.5f); }), Hex({0, 0, 0xC0, 0x3F}));
  EXPECT_EQ(Written([](TIOStream& s) { s.WriteInt64(-1); }), Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written([](TIOStream& s) { s.WriteInt64(int64_t{1} << 40); }), Hex({0, 0, 0, 0, 0, 1, 0, 0}));
  // An RGB colour 00BBGGRR and a negative system-colour code are both stored unchanged.
  EXPECT_EQ(Written([](TIOStream& s) { s.WriteCol(0x00336699); }), Hex({0x99, 0x66, 0x33, 0x00}));
  EXPECT_EQ(Written([](TIOStream& s) { s.WriteCol(static_cast<TColor>(0xFF00000F)); }), Hex({0x0F, 0, 0, 0xFF}));
}

TEST(IOStreamForms, FixedSizeValuesReadBack) {
  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(int32_t{-123456});
  sw.Write(true);
  sw.Write(-0.1);
  sw.WriteSingle(3.25f);
  sw.WriteInt64(std::numeric_limits<int64_t>::min());
  sw.WriteCol(static_cast<TColor>(0xFF00000F));
  sw.Write(std::numeric_limits<double>::quiet_NaN());
  ms.SetPosition(0);
  int32_t i = 0;
  bool b = false;
  double d = 0, nan = 0;
  float f = 0;
  int64_t l = 0;
  TColor c = 0;
  sw.Read(i);
  sw.Read(b);
  sw.Read(d);
  sw.ReadSingle(f);
  sw.ReadInt64(l);
  sw.ReadCol(c);
  sw.Read(nan);
  EXPECT_EQ(i, -123456);
  EXPECT_TRUE(b);
  EXPECT_EQ(d, -0.1);
  EXPECT_EQ(f, 3.25f);
  EXPECT_EQ(l, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(c, static_cast<TColor>(0xFF00000F));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(ms.Position(), ms.Size());
}

TEST(IOStreamForms, AnyNonZeroFlagByteReadsTrue) {
  auto ms = zt_test::StreamOf(Hex({0x00, 0x01, 0x7F, 0x80, 0xFF}));
  TIOStream sw(ms);
  const bool expected[] = {false, true, true, true, true};
  for (bool e : expected) {
    bool b = !e;
    sw.Read(b);
    EXPECT_EQ(b, e);
  }
}

TEST(IOStreamForms, ReadAtEndCopiesOnlyTheBytesThatAreThere) {
  // Two bytes left for a four-byte integer: the low two bytes are replaced, the rest stays.
  auto ms = zt_test::StreamOf(Hex({0xAA, 0xBB}));
  TIOStream sw(ms);
  int32_t v = 0x11223344;
  sw.Read(v);
  EXPECT_EQ(v, 0x1122BBAA);
  EXPECT_EQ(ms.Position(), 2);

  // An exhausted stream leaves every kind of target unchanged and reports nothing.
  int32_t i = 77;
  bool b = true;
  double d = 2.5;
  float f = 1.25f;
  int64_t l = 99;
  TColor c = 0x123456;
  TSingle4 s4{1, 2, 3, 4};
  EXPECT_NO_THROW({
    sw.Read(i);
    sw.Read(b);
    sw.Read(d);
    sw.ReadSingle(f);
    sw.ReadInt64(l);
    sw.ReadCol(c);
    sw.Read(s4);
  });
  EXPECT_EQ(i, 77);
  EXPECT_TRUE(b);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(l, 99);
  EXPECT_EQ(c, 0x123456);
  EXPECT_EQ(s4, (TSingle4{1, 2, 3, 4}));
  EXPECT_EQ(sw.ReadInt(), 0);

  char raw[4] = {'x', 'y', 'z', 'w'};
  EXPECT_EQ(sw.ReadRaw(raw, 4), 0);
  EXPECT_EQ(std::string(raw, 4), "xyzw");
}

// ---- texts and arrays ------------------------------------------------------------------------

TEST(IOStreamForms, TextIsByteCountThenWindows1252Bytes) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", Hex({0, 0, 0, 0})},
      {"abc", Hex({3, 0, 0, 0, 0x61, 0x62, 0x63})},
      // one character, two UTF-8 bytes in memory, one byte on disk: N counts stored bytes
      {"\xC3\xA9", Hex({1, 0, 0, 0, 0xE9})},
      {"\xE2\x82\xAC 5", Hex({3, 0, 0, 0, 0x80, 0x20, 0x35})},  // euro sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Written([&](TIOStream& s) { s.Write(c.text); }), c.bytes);
    auto ms = zt_test::StreamOf(c.bytes);
    TIOStream sw(ms);
    std::string back = "old";
    sw.Read(back);
    EXPECT_EQ(back, c.text);
    EXPECT_EQ(ms.Position(), ms.Size());
  }
}

TEST(IOStreamForms, TextOutsideTheCodePageDoesNotSurviveButWideTextDoes) {
  const std::string sigma = "\xCF\x83";  // U+03C3
  EXPECT_EQ(Written([&](TIOStream& s) { s.Write(sigma); }), Hex({1, 0, 0, 0, '?'}));
  const std::u16string wide = u"\u03C3";
  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(wide);
  EXPECT_EQ(ms.Bytes(), Hex({1, 0, 0, 0, 0xC3, 0x03}));
  ms.SetPosition(0);
  std::u16string back;
  sw.Read(back);
  EXPECT_EQ(back, wide);
}

TEST(IOStreamForms, WideTextIsCodeUnitCountThenUtf16LE) {
  struct Case {
    std::u16string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"", Hex({0, 0, 0, 0})},
      {u"abc", Hex({3, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0})},
      // a surrogate pair counts two code units
      {u"\U0001F600", Hex({2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](TIOStream& s) { s.Write(c.text); }), c.bytes);
    auto ms = zt_test::StreamOf(c.bytes);
    TIOStream sw(ms);
    std::u16string back = u"old";
    sw.Read(back);
    EXPECT_EQ(back, c.text);
  }
}

TEST(IOStreamForms, RealArrayAndSingle4) {
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(TRealArray{}); }), Hex({0, 0, 0, 0}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(TRealArray{1.5, -2.0}); }),
            Hex({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
  EXPECT_EQ(Written([](TIOStream& s) { s.Write(TSingle4{1.5f, 0, 0, -2.0f}); }),
            Hex({0, 0, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}));

  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(TRealArray{});
  sw.Write(TRealArray{3.0, 4.0, 5.0});
  ms.SetPosition(0);
  TRealArray a{9, 9, 9, 9};
  sw.Read(a);  // the stored length decides the length
  EXPECT_TRUE(a.empty());
  sw.Read(a);
  EXPECT_EQ(a, (TRealArray{3.0, 4.0, 5.0}));
}

TEST(IOStreamForms, BadLengthsRaiseReadErrorsAndKeepTheTarget) {
  // negative counts and counts past the end, for each length-prefixed form
  const std::vector<std::vector<uint8_t>> bad = {
      Hex({0xFF, 0xFF, 0xFF, 0xFF}),               // -1
      Hex({0x00, 0x00, 0x00, 0x80}),               // INT32_MIN
      Hex({0x05, 0x00, 0x00, 0x00, 'a', 'b'}),     // 5 announced, 2 there
      Hex({0xFF, 0xFF, 0xFF, 0x7F, 'a'}),          // INT32_MAX announced
      Hex({0x02, 0x00}),                           // the count itself is cut
  };
  for (const auto& bytes : bad) {
    auto m1 = zt_test::StreamOf(bytes);
    TIOStream s1(m1);
    std::string text = "keep";
    EXPECT_THROW(s1.Read(text), EReadError);
    EXPECT_EQ(text, "keep");

    auto m2 = zt_test::StreamOf(bytes);
    TIOStream s2(m2);
    std::u16string wide = u"keep";
    EXPECT_THROW(s2.Read(wide), EReadError);
    EXPECT_EQ(wide, u"keep");

    auto m3 = zt_test::StreamOf(bytes);
    TIOStream s3(m3);
    TRealArray arr{1, 2};
    EXPECT_THROW(s3.Read(arr), EReadError);
    EXPECT_EQ(arr, (TRealArray{1, 2}));
  }
  // Three code units announced but only five bytes: a wide text needs 2N bytes.
  auto m = zt_test::StreamOf(Hex({3, 0, 0, 0, 'a', 0, 'b', 0, 'c'}));
  TIOStream sw(m);
  std::u16string w;
  EXPECT_THROW(sw.Read(w), EReadError);
}

// ---- font record -------------------------------------------------------------------------------

TEST(IOStreamFont, RecordLayoutWithLongNameCutTo32) {
  TFont f;
  f.Name = std::string(40, 'N');
  f.Name.replace(0, 3, "Abc");
  f.SetSize(13);
  f.Color = 0x00112233;
  f.Style = fsBold | fsUnderline;
  f.Pitch = fpFixed;
  f.Charset = 204;
  const auto rec = Written([&](TIOStream& s) { s.Write(f); });
  ASSERT_EQ(rec.size(), 52u);
  EXPECT_EQ(rec[0], 32);
  EXPECT_EQ(std::string(rec.begin() + 1, rec.begin() + 33), f.Name.substr(0, 32));
  EXPECT_EQ(rec[33], 0);
  EXPECT_EQ(rec[34], 0);
  EXPECT_EQ(rec[35], 0);
  EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 36, rec.begin() + 40), Hex({0xEF, 0xFF, 0xFF, 0xFF}));  // -17
  EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 40, rec.begin() + 44), Hex({0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 44, rec.begin() + 48), Hex({13, 0, 0, 0}));
  EXPECT_EQ(rec[48], fsBold | fsUnderline);
  EXPECT_EQ(rec[49], fpFixed);
  EXPECT_EQ(rec[50], 204);
  EXPECT_EQ(rec[51], 0);

  auto ms = zt_test::StreamOf(rec);
  TIOStream sw(ms);
  TFont back;
  sw.Read(back);
  EXPECT_EQ(back.Name, f.Name.substr(0, 32));
  EXPECT_EQ(back.Size(), 13);
  EXPECT_EQ(back.Height, -17);
  EXPECT_EQ(back.Color, 0x00112233);
  EXPECT_EQ(back.Style, fsBold | fsUnderline);
  EXPECT_EQ(back.Pitch, fpFixed);
  EXPECT_EQ(back.Charset, 204);
}

TEST(IOStreamFont, ShortNameIsZeroPaddedAndSurvives) {
  TFont f;  // the default font
  const auto rec = Written([&](TIOStream& s) { s.Write(f); });
  ASSERT_EQ(rec.size(), 52u);
  EXPECT_EQ(rec[0], f.Name.size());
  for (size_t i = 1 + f.Name.size(); i < 36; ++i) EXPECT_EQ(rec[i], 0) << i;
  auto ms = zt_test::StreamOf(rec);
  TIOStream sw(ms);
  TFont back;
  back.Name = "something else";
  back.SetSize(30);
  sw.Read(back);
  EXPECT_EQ(back, f);
  EXPECT_EQ(f.Name, "DejaVu Sans");
  EXPECT_EQ(f.Size(), 9);
  EXPECT_EQ(f.Height, -12);
}

TEST(IOStreamFont, SizeAppliedAfterHeightDecidesTheHeight) {
  // stored height disagrees with the stored size: the size wins, at 96 pixels per inch
  const std::pair<int, int> sizes[] = {{13, -17}, {11, -15}, {14, -19}, {8, -11}, {6, -8}, {9, -12}};
  for (auto [size, height] : sizes) {
    std::vector<uint8_t> rec(52, 0);
    rec[0] = 4;
    std::memcpy(&rec[1], "Mono", 4);
    const int32_t storedHeight = -99;
    std::memcpy(&rec[36], &storedHeight, 4);
    std::memcpy(&rec[44], &size, 4);
    auto ms = zt_test::StreamOf(rec);
    TIOStream sw(ms);
    TFont f;
    sw.Read(f);
    EXPECT_EQ(f.Size(), size);
    EXPECT_EQ(f.Height, height) << "size " << size;
  }
}

TEST(IOStreamFont, DamagedRecordsDoNotOverrun) {
  // a stored name length above 32 reads 32 characters, never beyond the record
  std::vector<uint8_t> rec(52, 0);
  rec[0] = 0xFF;
  for (int i = 1; i <= 32; ++i) rec[i] = 'x';
  rec[33] = 'Y';
  auto ms = zt_test::StreamOf(rec);
  TIOStream sw(ms);
  TFont f;
  sw.Read(f);
  EXPECT_EQ(f.Name, std::string(32, 'x'));
  EXPECT_EQ(ms.Position(), 52);

  // a cut record is a read error
  auto cut = zt_test::StreamOf(std::vector<uint8_t>(rec.begin(), rec.begin() + 30));
  TIOStream sc(cut);
  EXPECT_THROW(sc.Read(f), EReadError);
}

// ---- nested blocks -----------------------------------------------------------------------------

TEST(IOStreamBlocks, EmptyBlockIsEightZeroBytesAndReadingContinues) {
  TMemoryStream ms;
  TIOStream sw(ms);
  TMemoryStream empty;
  sw.WriteMemoryStream(empty);
  sw.Write(int32_t{42});
  EXPECT_EQ(ms.Bytes(), Hex({0, 0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0}));
  ms.SetPosition(0);
  auto block = sw.ReadMemoryStream();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Size(), 0);
  EXPECT_EQ(sw.ReadInt(), 42);
}

TEST(IOStreamBlocks, WholeContentWhateverThePositionAndPositionsAfterwards) {
  TMemoryStream child;
  TIOStream cw(child);
  cw.Write(std::string("abc"));
  cw.Write(int32_t{7});
  const auto content = child.Bytes();
  child.SetPosition(3);  // the position does not matter

  TMemoryStream parent;
  TIOStream pw(parent);
  pw.WriteMemoryStream(child);
  EXPECT_EQ(child.Position(), 0);  // left at 0, still the caller's
  EXPECT_EQ(parent.Bytes(), Concat(Int64Bytes(static_cast<int64_t>(content.size())), content));

  pw.WriteAndFreeMemoryStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>{1, 2, 3}));
  parent.SetPosition(0);
  auto back = pw.ReadMemoryStream();
  EXPECT_EQ(back->Bytes(), content);
  EXPECT_EQ(back->Position(), back->Size());  // left at its end

  TMemoryStream tmp(std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  pw.ReadMemoryStreamInStream(tmp);  // emptied first
  EXPECT_EQ(tmp.Bytes(), Hex({1, 2, 3}));
  EXPECT_EQ(tmp.Position(), 3);
  EXPECT_EQ(parent.Position(), parent.Size());
}

TEST(IOStreamBlocks, BadBlockLengthsAreReadErrors) {
  const std::vector<std::vector<uint8_t>> bad = {
      Concat(Int64Bytes(5), Hex({1, 2, 3})),                     // past the end
      Concat(Int64Bytes(-1), Hex({1, 2, 3})),                    // negative
      Concat(Int64Bytes(std::numeric_limits<int64_t>::max()), Hex({1})),
      Concat(Int64Bytes(std::numeric_limits<int64_t>::min()), Hex({1})),
      Hex({1, 0, 0}),                                            // cut length
      {},
  };
  for (const auto& bytes : bad) {
    auto ms = zt_test::StreamOf(bytes);
    TIOStream sw(ms);
    EXPECT_THROW(sw.ReadMemoryStream(), EReadError);
  }
}

// ---- zlib container ----------------------------------------------------------------------------

TEST(ZlibContainer, LargePayloadAgainstZlibsOwnInflate) {
  const auto payload = zt_test::SampleBytes(3 * 1024 * 1024 + 12345);  // several 1 MiB chunks
  TMemoryStream src(payload);
  src.SetPosition(1000);  // packing starts at the first byte whatever the position
  TIOStream sw(src);
  auto packed = sw.GetZippedStream();
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->Position(), 0);
  EXPECT_EQ(src.Position(), src.Size());
  ASSERT_GE(packed->Size(), 2);
  EXPECT_EQ(packed->Bytes()[0], 0x78);
  EXPECT_EQ(packed->Bytes()[1], 0xDA);
  EXPECT_LT(packed->Size(), static_cast<int64_t>(payload.size()));
  // The header says only "levels 7 to 9"; zlib's own level-9 compressor with the default
  // memory level and strategy makes exactly the same bytes.
  EXPECT_TRUE(packed->Bytes() == Compress2(Concat(Int64Bytes(static_cast<int64_t>(payload.size())), payload)));

  // zlib's uncompress: the whole stream is valid (header, deflate data, checksum, nothing after)
  std::vector<uint8_t> inflated(payload.size() + 8);
  uLongf len = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &len, packed->Memory(), static_cast<uLong>(packed->Size())), Z_OK);
  ASSERT_EQ(len, inflated.size());
  EXPECT_EQ(std::vector<uint8_t>(inflated.begin(), inflated.begin() + 8), Int64Bytes(static_cast<int64_t>(payload.size())));
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), inflated.begin() + 8));

  // and nothing follows the trailer: inflate consumes exactly the container
  z_stream z{};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(packed->Memory());
  z.avail_in = static_cast<uInt>(packed->Size());
  z.next_out = inflated.data();
  z.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);

  packed->SetPosition(packed->Size());  // decompression starts at the first byte
  auto back = TIOStream::DecompressStream(*packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Position(), 0);
  EXPECT_TRUE(back->Bytes() == payload);
}

TEST(ZlibContainer, HighlyCompressibleBody) {
  // a ratio far above that of documents: the body outgrows its first buffer
  std::vector<uint8_t> payload(6 * 1024 * 1024 + 3, 0);
  payload[12345] = 1;
  payload.back() = 2;
  TMemoryStream src(payload);
  TIOStream sw(src);
  auto packed = sw.GetZippedStream();
  EXPECT_LT(packed->Size() * 100, static_cast<int64_t>(payload.size()));
  auto back = TIOStream::DecompressStream(*packed);
  EXPECT_TRUE(back->Bytes() == payload);
}

TEST(ZlibContainer, ReadsWhatZlibsOwnCompressorWrote) {
  const auto payload = zt_test::SampleBytes(1500000, 7);
  auto container = Compress2(Concat(Int64Bytes(static_cast<int64_t>(payload.size())), payload));
  TMemoryStream packed(container);
  auto back = TIOStream::DecompressStream(packed);
  EXPECT_TRUE(back->Bytes() == payload);
}

TEST(ZlibContainer, InflatedBytesAfterTheStatedLengthAreIgnored) {
  const std::vector<uint8_t> body = {'h', 'e', 'l', 'l', 'o'};
  auto container = Compress2(Concat(Concat(Int64Bytes(3), body), zt_test::SampleBytes(200000)));
  container.push_back(0x55);  // and bytes after the zlib trailer
  TMemoryStream packed(container);
  auto back = TIOStream::DecompressStream(packed);
  EXPECT_EQ(back->Bytes(), Hex({'h', 'e', 'l'}));
}

TEST(ZlibContainer, EmptyStream) {
  TMemoryStream src;
  TIOStream sw(src);
  auto packed = sw.GetZippedStream();
  std::vector<uint8_t> inflated(16);
  uLongf len = 16;
  ASSERT_EQ(uncompress(inflated.data(), &len, packed->Memory(), static_cast<uLong>(packed->Size())), Z_OK);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(std::vector<uint8_t>(inflated.begin(), inflated.begin() + 8), Int64Bytes(0));
  auto back = TIOStream::DecompressStream(*packed);
  EXPECT_EQ(back->Size(), 0);
}

TEST(ZlibContainer, FileStreamPacksTheSameAsMemory) {
  const auto payload = zt_test::SampleBytes(1200000, 99);
  zt_test::TTempFile tf("", "zt_core_zip.bin");
  {
    TFileStream f(tf.path(), TFileStream::Mode::Create);
    f.Write(payload.data(), static_cast<int64_t>(payload.size()));
  }
  std::unique_ptr<TMemoryStream> fromFile;
  {
    TFileStream f(tf.path(), TFileStream::Mode::Read);
    TIOStream sw(f);
    fromFile = sw.GetZippedStream();
  }
  TMemoryStream mem(payload);
  TIOStream mw(mem);
  EXPECT_EQ(fromFile->Bytes(), mw.GetZippedStream()->Bytes());
  EXPECT_THROW(TFileStream("/nonexistent/dir/file.orbs", TFileStream::Mode::Read), EInOutError);
}

TEST(ZlibContainer, DamagedDataFails) {
  const auto payload = zt_test::SampleBytes(300000, 3);
  TMemoryStream src(payload);
  TIOStream sw(src);
  const auto good = sw.GetZippedStream()->Bytes();

  {  // header check
    auto bytes = good;
    bytes[1] = 0xDB;
    TMemoryStream packed(bytes);
    EXPECT_THROW(TIOStream::DecompressStream(packed), EZlibError);
  }
  {  // not zlib data at all
    TMemoryStream packed(std::vector<uint8_t>(100, 'A'));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EZlibError);
  }
  // a flipped byte anywhere in the deflate data or the checksum: whatever inflate makes of
  // it, the result is an exception, never silently different content
  for (size_t at : {size_t{10}, good.size() / 3, good.size() / 2, good.size() - 20, good.size() - 2}) {
    auto bytes = good;
    bytes[at] ^= 0x5A;
    TMemoryStream packed(bytes);
    EXPECT_THROW(TIOStream::DecompressStream(packed), zt::Exception) << "flipped byte " << at;
  }
}

TEST(ZlibContainer, ShortDataIsAReadError) {
  const auto payload = zt_test::SampleBytes(300000, 4);
  TMemoryStream src(payload);
  TIOStream sw(src);
  const auto good = sw.GetZippedStream()->Bytes();
  {  // cut in the middle
    TMemoryStream packed(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
  {  // nothing at all
    TMemoryStream packed;
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
  {  // the stated length runs past the body
    TMemoryStream packed(Compress2(Concat(Int64Bytes(1000), Hex({1, 2, 3}))));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
  {  // a huge stated length with a short body: no huge allocation, a read error
    TMemoryStream packed(Compress2(Concat(Int64Bytes(int64_t{1} << 50), Hex({1, 2, 3}))));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
  {  // negative stated length
    TMemoryStream packed(Compress2(Int64Bytes(-5)));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
  {  // fewer than 8 inflated bytes
    TMemoryStream packed(Compress2(Hex({1, 2, 3})));
    EXPECT_THROW(TIOStream::DecompressStream(packed), EReadError);
  }
}

TEST(ZlibContainer, StreamWithoutItsEndIsDamaged) {
  // The stated body is whole but the zlib stream stops before its checksum.  A flipped bit
  // can turn the trailer into deflate data in just this way, so the content cannot be trusted.
  const std::vector<uint8_t> body = {'a', 'b', 'c', 'd'};
  auto container = Compress2(Concat(Int64Bytes(4), body));
  container.resize(container.size() - 4);
  TMemoryStream packed(container);
  EXPECT_THROW(TIOStream::DecompressStream(packed), EZlibError);
}

// ---- memory stream writes -----------------------------------------------------------------------

// Writes at every kind of position: appending, overwriting inside, overwriting across the end,
// and after a gap past the end (the gap reads as zeros).
TEST(MemoryStreamWrite, PositionsInsideAcrossAndPastTheEnd) {
  struct TCase {
    const char* what;
    int64_t pos;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> expected;
  };
  const std::vector<TCase> cases = {
      {"append", 4, {9, 9}, {1, 2, 3, 4, 9, 9}},
      {"inside", 1, {9, 9}, {1, 9, 9, 4}},
      {"across the end", 3, {9, 9, 9}, {1, 2, 3, 9, 9, 9}},
      {"after a gap", 6, {9}, {1, 2, 3, 4, 0, 0, 9}},
      {"nothing", 2, {}, {1, 2, 3, 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream ms(std::vector<uint8_t>{1, 2, 3, 4});
    ms.SetPosition(c.pos);
    ms.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(ms.Bytes(), c.expected);
    EXPECT_EQ(ms.Position(), c.pos + static_cast<int64_t>(c.bytes.size()));
  }
}

// A stream grown by many small writes to well past the size where it moves to huge pages keeps
// every byte, also when it is partly overwritten on the way.
TEST(MemoryStreamWrite, LargeStreamsGrownPieceByPieceKeepTheirBytes) {
  TMemoryStream ms;
  std::vector<uint8_t> expected;
  uint32_t x = 12345;
  for (int i = 0; i < 70000; ++i) {
    uint8_t piece[97];
    for (auto& b : piece) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 24);
    }
    const size_t len = 1 + static_cast<size_t>(i % 97);
    ms.Write(piece, static_cast<int64_t>(len));
    expected.insert(expected.end(), piece, piece + len);
    if (i % 10000 == 9999) {  // overwrite a stretch in the middle, then go on at the end
      const int64_t at = ms.Size() / 3;
      ms.SetPosition(at);
      ms.Write(piece, 50);
      std::copy(piece, piece + 50, expected.begin() + at);
      ms.SetPosition(ms.Size());
    }
  }
  ASSERT_GT(ms.Size(), int64_t{3} << 20);
  EXPECT_TRUE(ms.Bytes() == expected);
}

// ---- child blocks read in place ------------------------------------------------------------------

// A child block read from a memory stream shares the parent's bytes instead of copying them; a
// change on either side is made on a copy of its own, and the block keeps the bytes it reads
// alive after the parent is gone.
TEST(MemoryStreamShare, ChildBlockReadsTheParentsBytesInPlaceUntilEitherChanges) {
  TMemoryStream parent;
  TIOStream pw(parent);
  pw.WriteMemoryStream(*std::make_unique<TMemoryStream>(std::vector<uint8_t>{1, 2, 3, 4}));
  pw.Write(int32_t{42});
  const std::vector<uint8_t> stored = parent.Bytes();
  parent.SetPosition(0);

  std::unique_ptr<TMemoryStream> block = pw.ReadChildBlock();
  EXPECT_EQ(parent.Position(), 12);
  EXPECT_EQ(block->Position(), 0);
  ASSERT_EQ(block->Size(), 4);
  EXPECT_EQ(block->Memory(), parent.Memory() + 8);  // no copy was made
  EXPECT_EQ(pw.ReadInt(), 42);                      // the parent reads on after the block

  // The block changes on a copy of its own; the parent keeps its bytes.
  block->SetPosition(1);
  const uint8_t nine = 9;
  block->Write(&nine, 1);
  EXPECT_EQ(block->Bytes(), Hex({1, 9, 3, 4}));
  EXPECT_EQ(parent.Bytes(), stored);

  // The other way round: the parent changes, a second block read before keeps what it read.
  parent.SetPosition(0);
  std::unique_ptr<TMemoryStream> second = pw.ReadChildBlock();
  parent.SetPosition(8);
  parent.Write(&nine, 1);
  EXPECT_EQ(parent.Bytes()[8], 9);
  uint8_t read[4] = {};
  second->SetPosition(0);
  EXPECT_EQ(second->Read(read, 4), 4);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 4), Hex({1, 2, 3, 4}));

  // The block outlives the parent.
  parent.SetPosition(0);
  std::unique_ptr<TMemoryStream> third = pw.ReadChildBlock();
  { TMemoryStream gone = std::move(parent); }
  parent.Clear();
  EXPECT_EQ(third->Bytes(), Hex({9, 2, 3, 4}));
}

// Blocks nested in blocks share the one buffer down every level; emptying a block for reuse
// leaves the others as they were.
TEST(MemoryStreamShare, NestedBlocksShareTheOneBuffer) {
  TMemoryStream inner;
  TIOStream(inner).Write(std::string("coefficients"));
  TMemoryStream middle;
  TIOStream(middle).WriteMemoryStream(inner);
  TMemoryStream outer;
  TIOStream ow(outer);
  ow.WriteMemoryStream(middle);
  outer.SetPosition(0);

  TMemoryStream level1;
  int64_t n = 0;
  ow.ReadInt64(n);
  level1.ShareFrom(outer, n);
  TIOStream l1(level1);
  std::unique_ptr<TMemoryStream> level2 = l1.ReadChildBlock();
  EXPECT_EQ(level2->Memory(), outer.Memory() + 16);
  level1.Clear();
  std::string text;
  TIOStream(*level2).Read(text);
  EXPECT_EQ(text, "coefficients");
  EXPECT_EQ(outer.Size(), 8 + 8 + 4 + 12);
}

// From a stream that is not in memory the bytes are copied; a length past the end is refused as
// ReadMemoryStream refuses it, before the target is touched.
TEST(MemoryStreamShare, FromFilesCopiedAndBadLengthsRefused) {
  const std::vector<uint8_t> bytes = Concat(Int64Bytes(3), Hex({5, 6, 7, 8}));
  char name[] = "/tmp/zt_share_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  TMemoryStream(bytes).SaveToFile(name);
  {
    TFileStream file(name, TFileStream::Mode::Read);
    TIOStream fw(file);
    std::unique_ptr<TMemoryStream> block = fw.ReadChildBlock();
    EXPECT_FALSE(block->IsView());
    EXPECT_EQ(block->Bytes(), Hex({5, 6, 7}));
    EXPECT_EQ(block->Position(), 0);
    EXPECT_EQ(file.Position(), 11);
  }
  std::remove(name);

  const std::vector<std::vector<uint8_t>> bad = {
      Concat(Int64Bytes(5), Hex({1, 2, 3})),
      Concat(Int64Bytes(-1), Hex({1, 2, 3})),
      Concat(Int64Bytes(std::numeric_limits<int64_t>::max()), Hex({1})),
      Hex({1, 0, 0}),
  };
  for (const auto& b : bad) {
    auto ms = zt_test::StreamOf(b);
    TIOStream sw(ms);
    EXPECT_THROW(sw.ReadChildBlock(), EReadError);
  }
  TMemoryStream source(std::vector<uint8_t>{1, 2});
  TMemoryStream target(std::vector<uint8_t>{4, 4});
  EXPECT_THROW(target.ShareFrom(source, 3), EReadError);
  EXPECT_EQ(target.Bytes(), Hex({4, 4}));
  EXPECT_EQ(source.Position(), 0);
}

// The inflated body is read in place; changing it, or asking for its buffer, gives the same bytes.
TEST(MemoryStreamShare, InflatedBodyReadsInPlaceAndCopiesOnChange) {
  const auto payload = zt_test::SampleBytes(300000);
  TMemoryStream src(payload);
  std::unique_ptr<TMemoryStream> packed = TIOStream(src).GetZippedStream();
  std::unique_ptr<TMemoryStream> body = TIOStream::DecompressStream(*packed);
  EXPECT_TRUE(body->IsView());
  ASSERT_EQ(body->Size(), static_cast<int64_t>(payload.size()));
  EXPECT_EQ(std::memcmp(body->Memory(), payload.data(), payload.size()), 0);
  body->SetPosition(body->Size());
  const uint8_t extra = 7;
  body->Write(&extra, 1);
  EXPECT_FALSE(body->IsView());
  std::vector<uint8_t> expected = payload;
  expected.push_back(7);
  EXPECT_TRUE(body->Bytes() == expected);
}
