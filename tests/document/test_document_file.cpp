// The ".orbs" file: round trips (byte-identical after the first re-save), the version rules,
// damaged and foreign files, and saves that fail without touching the previous file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "core/messages.h"
#include "core/random.h"
#include "density3d/densjob.h"
#include "density3d/sceneoptions.h"
#include "document/atomicfile.h"
#include "document/orbsfile.h"
#include "document_test_util.h"
#include "orbs_bomb.h"
#include "orbitals/bands.h"
#include "orbitals/levelbars.h"
#include "present/spectrumoptions.h"

#ifdef ZT_HAVE_IMPORT
#include "import/filetype.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using namespace zt::doctest;

namespace {

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }
bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// Counts the messages shown.
struct TCountingMessages : IMessageHook {
  int count = 0;
  std::string last;
  IMessageHook* old;
  TCountingMessages() { old = SetMessageHook(this); }
  ~TCountingMessages() override { SetMessageHook(old); }
  void ShowMessageBox(const std::string& text, const std::string&, TMessageKind) override {
    ++count;
    last = text;
  }
};

// A document with a window that renders every mark to 40 x 20 pixels, on a spectrum chart of its
// own.
struct TDocSetup {
  TChartGeometry spectr;
  TLogWindow window;
  std::unique_ptr<TDocument> doc;
  TDocSetup() {
    spectr.SetClientSize(600, 300);
    spectr.SetMinMax(TAxisSide::Bottom, 0, 20);
    spectr.SetMinMax(TAxisSide::Left, 0, 1);
    doc = std::make_unique<TDocument>(nullptr, &spectr);
    doc->Window = &window;
  }
};

std::vector<uint8_t> SaveBytes(TDocument& doc, const std::string& path) {
  doc.SaveToOrbsFile(path);
  return ReadWholeFile(path);
}

std::shared_ptr<TMoMark> AddMark(TDocument& doc, const std::string& rtf, double left, double y, double angle = 0) {
  auto m = TMoMark::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  m->SetMetaFile(Picture(40, 20));
  m->TextData.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  m->FLeft = left;
  m->FCenterY = y;
  m->RotationAngle = angle;
  doc.MoMarks->Add(m);
  return m;
}

// Fills a document with one of each thing the file holds, from hand-built calculations.
void FillHandBuilt(TDocSetup& s) {
  TDocument& doc = *s.doc;
  SetLayoutOptions(doc, 0.3, 1);
  TMoUnit* a = doc.AddCalculation(UnitWithLevels({-20, -12, -12, -3, 1, 5}, "a.out"));
  AddSpectrum(*a, {2, 5});
  a->BuildSpectrBands();
  TMoUnit* alpha = doc.AddCalculation(UhfUnit({-9, -4, -2, 2}, {-8, -3.5, -1, 3}, "u.out"));
  TMoUnit* gone = doc.AddCalculation(UnitWithLevels({-7, -6}, "gone.out"));
  doc.ApplyOptions();
  doc.ShowAll(false);
  doc.SetVisible(alpha->OtherSpinMoUnit, false, true);
  doc.RemoveMoUnit(doc.IndexOf(gone), true);
  doc.ApplyOptions();
  const TRealRect c0 = doc.GetMoUnitRect(a), c1 = doc.GetMoUnitRect(alpha);
  AddMark(doc, "{\\rtf1 first}", c0.Left + 300.25, -10);
  AddMark(doc, "{\\rtf1 second}", c1.Left + 123.5, -5, 0.7);
  AddMark(doc, "{\\rtf1 gone}", c0.Left + 500, -2)->SetDeleted(true);
  // Left of the first column: Left -> fraction -> Left is not exact for this one in binary.
  AddMark(doc, "{\\rtf1 far left}", -2010.917, -12);
  auto img = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  img->SetPictureBytes(ReadWholeFile(DataPath("tga/type10_rgb24_120x80.tga")));
  img->FLeft = c1.Left + 100;
  img->FCenterY = -15;
  doc.MoImages->Add(img);
  TMoSeries* bar0 = a->ListOfMoSeries()->Get(1);
  TMoSeries* bar1 = alpha->ListOfMoSeries()->Get(2);
  auto el = TMoElectr::Create(doc.MoChart, bar0, doc.WorkMo.get(), doc.AllGraphicTools.get());
  el->ElectronType = 2;
  doc.MoElectrs->Add(el);
  doc.MoConnectors->Add(TMoConnector::Create(bar0, bar1, doc.MoChart, doc.WorkMo.get(), doc.AllGraphicTools.get()));
  auto sm = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), doc.SpectrChart);
  sm->FMiddleX = 3.25;
  sm->FCenterY = 0.5;
  doc.SpectrMarks->Add(sm);
  TSpectrBand* band = a->WorkExS()->CalculatedSpectrs->Get(0)->SpectrBands->Get(1);
  doc.SpectrConnectors->Add(
      TMoConnector::Create(sm.get(), band, doc.SpectrChart, doc.WorkMo.get(), doc.AllSpectrGraphicTools.get()));
  auto edit = TURAModifyObj::BeginModify(doc.Title);
  doc.Title->SetRtf("{\\rtf1 edited title}");
  edit->EndModify();
  doc.AddUndoRedoAction(std::move(edit));
  doc.DocumentDescription.Description = "\xC3\xA9 \xCF\x83";  // "é σ"
  doc.DensJobs->Add(TDensJob::CreateMoJob(doc.WorkMo.get(), a, a->MoList()->Get(2)).release());
  doc.Scene3DOptions().LightAmbient = 0.4;
  doc.Scene3DOptions().ShowStructure = false;
}

// Loads a file into a new document of the same setup; the document.
std::unique_ptr<TDocSetup> Load(const std::string& path, bool* ok = nullptr) {
  auto s = std::make_unique<TDocSetup>();
  const bool r = s->doc->LoadFromOrbsFile(path);
  if (ok) *ok = r;
  return s;
}

// Row 19 of two payloads read into fresh options and written again (the stored element numbers
// are not read back).
std::vector<uint8_t> NormalisedScene(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> row = RowBytes(payload, 19);
  if (row.size() < 8) return {};
  TMemoryStream blob(std::vector<uint8_t>(row.begin() + 8, row.end()));
  auto o = NewOptScene3D();
  o->GetFromStream(blob);
  return o->GetInStream()->Bytes();
}

void ExpectRowsEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (int row = 1; row <= 18; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowBytes(a, row), RowBytes(b, row));
  }
  EXPECT_EQ(RowBytes(a, 19).size(), RowBytes(b, 19).size());
  EXPECT_EQ(NormalisedScene(a), NormalisedScene(b));
}

void ExpectLoadedState(TDocument& doc) {
  EXPECT_TRUE(doc.FileSaved);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 0);
  EXPECT_EQ(doc.UndoRedoActionListSpectr->Count(), 0);
  EXPECT_EQ(doc.DocumentDescription.Description, "\xC3\xA9 ?");
  for (int i = 0; i < doc.WorkMo->ListOfMoUnit()->Count(); ++i)
    EXPECT_FALSE(doc.WorkMo->ListOfMoUnit()->Get(i)->GetDeleted());
  for (int i = 0; i < doc.MoMarks->Count(); ++i) EXPECT_FALSE(doc.MoMarks->Get(i)->GetDeleted());
}

}  // namespace

TEST(DocumentFile, FreshDocumentHasTheDefaultTextsAndRoundTrips) {
  TDocument doc;
  EXPECT_EQ(doc.Title->Rtf(), kDefaultMoTitleRtf);
  EXPECT_EQ(doc.Foot->Rtf(), kDefaultFootRtf);
  EXPECT_EQ(doc.TitleSpectr->Rtf(), kDefaultSpectrTitleRtf);
  EXPECT_EQ(doc.FootSpectr->Rtf(), kDefaultFootRtf);
  EXPECT_EQ(kDefaultMoTitleRtf.size(), 275u);
  EXPECT_EQ(kDefaultSpectrTitleRtf.size(), 265u);
  EXPECT_EQ(kDefaultFootRtf.size(), 171u);
  EXPECT_EQ(kDefaultMoTitleRtf.find('\r'), std::string_view::npos);
  EXPECT_EQ(kDefaultMoTitleRtf.substr(0, 6), "{\\rtf1");
  EXPECT_TRUE(doc.Title->UpToDown);
  EXPECT_FALSE(doc.Foot->UpToDown);
  EXPECT_EQ(doc.FileName, "Untitled1");
  EXPECT_FALSE(doc.FileSaved);

  TTempDir dir;
  const std::vector<uint8_t> bytes = SaveBytes(doc, dir.File("empty.orbs"));
  EXPECT_TRUE(doc.FileSaved);
  const std::vector<uint8_t> payload = Payload(bytes);
  TMemoryStream p(payload);
  const TOrbsLayout layout = ScanOrbsPayload(p);
  EXPECT_TRUE(layout.Complete);
  EXPECT_EQ(layout.Rows.size(), 19u);
  EXPECT_EQ(layout.TrailingBytes, 0);
  EXPECT_EQ(layout.Version, 1.5);
  EXPECT_EQ(layout.MinCompatibleVersion, 1.4);
  EXPECT_EQ(RowBytes(payload, 11), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::vector<uint8_t> minE = RowBytes(payload, 9);
  double e = -1;
  std::memcpy(&e, minE.data(), 8);
  EXPECT_EQ(e, doc.MoGeometry().Axis(TAxisSide::Left).Minimum);

  TDocument back;
  ASSERT_TRUE(back.LoadFromOrbsFile(dir.File("empty.orbs")));
  EXPECT_EQ(back.FileName, dir.File("empty.orbs"));
  EXPECT_EQ(back.WorkMo->ListOfMoUnit()->Count(), 0);
  EXPECT_EQ(back.Title->Rtf(), kDefaultMoTitleRtf);
  EXPECT_EQ(back.FootSpectr->Rtf(), kDefaultFootRtf);
  const std::vector<uint8_t> again = SaveBytes(back, dir.File("again.orbs"));
  ExpectRowsEqual(payload, Payload(again));
  TDocument third;
  ASSERT_TRUE(third.LoadFromOrbsFile(dir.File("again.orbs")));
  EXPECT_EQ(SaveBytes(third, dir.File("third.orbs")), again);
}

TEST(DocumentFile, HandBuiltDocumentRoundTripsByteForByte) {
  TTempDir dir;
  TDocSetup s;
  FillHandBuilt(s);
  const std::vector<uint8_t> a = SaveBytes(*s.doc, dir.File("a.orbs"));
  auto b = Load(dir.File("a.orbs"));
  ExpectLoadedState(*b->doc);
  const std::vector<uint8_t> bBytes = SaveBytes(*b->doc, dir.File("b.orbs"));
  auto c = Load(dir.File("b.orbs"));
  const std::vector<uint8_t> cBytes = SaveBytes(*c->doc, dir.File("c.orbs"));
  EXPECT_EQ(bBytes, cBytes);
  ExpectRowsEqual(Payload(a), Payload(bBytes));

  TDocument& d = *c->doc;
  ASSERT_EQ(d.WorkMo->ListOfMoUnit()->Count(), 3);  // the deleted calculation is gone
  TMoUnit* alpha = d.WorkMo->ListOfMoUnit()->Get(1);
  ASSERT_NE(alpha->OtherSpinMoUnit, nullptr);
  EXPECT_FALSE(alpha->OtherSpinMoUnit->GetVisible());
  EXPECT_EQ(d.MoMarks->Count(), 3);
  EXPECT_EQ(d.MoMarks->Get(0)->AttachedMoUnit(), d.WorkMo->ListOfMoUnit()->Get(0));
  EXPECT_EQ(d.MoMarks->Get(2)->AttachedMoUnit(), d.WorkMo->ListOfMoUnit()->Get(0));
  EXPECT_EQ(d.MoMarks->Get(2)->FLeft, -2010.917);
  EXPECT_EQ(d.MoMarks->Get(1)->AttachedMoUnit(), alpha);
  EXPECT_DOUBLE_EQ(d.MoMarks->Get(1)->RotationAngle, 0.7);
  EXPECT_EQ(d.MoImages->Count(), 1);
  EXPECT_EQ(d.MoImages->Get(0)->Width(), 120);
  EXPECT_EQ(d.MoElectrs->Count(), 1);
  EXPECT_EQ(d.MoConnectors->Count(), 1);
  EXPECT_TRUE(d.MoConnectors->Get(0)->HasBothEnds());
  ASSERT_EQ(d.SpectrConnectors->Count(), 1);
  EXPECT_EQ(GraphicMoComponentTypeOf(d.SpectrConnectors->Get(0)->SecondGrMoComp()), kKindSpectrBand);
  EXPECT_EQ(d.Title->Rtf(), "{\\rtf1 edited title}");
  EXPECT_EQ(d.DensJobs->Count(), 1);
  EXPECT_DOUBLE_EQ(d.Scene3DOptions().LightAmbient, 0.4);
  EXPECT_FALSE(d.Scene3DOptions().ShowStructure);
  EXPECT_EQ(d.MinE, s.doc->MinE);
  EXPECT_EQ(d.MoGeometry().Axis(TAxisSide::Left).Maximum, s.doc->MaxE);
  // The marks sit exactly where they were saved (no creep through their column fractions).
  EXPECT_EQ(d.MoMarks->Get(0)->FLeft, s.doc->MoMarks->Get(0)->FLeft);
  EXPECT_EQ(d.MoMarks->Get(1)->FLeft, s.doc->MoMarks->Get(1)->FLeft);
}

#ifdef ZT_HAVE_IMPORT
namespace {
std::unique_ptr<TMoUnit> Import(const std::string& rel) {
  const std::string path = Fixture(rel);
  auto u = TMoUnit::CreateEmpty();
  if (!ReadFile(*u, path, nullptr, GetFileType(path))) {
    TMoUnit::ClearAndFree(std::move(u), u ? u->ReleaseOwnedTwin() : nullptr);
    return nullptr;
  }
  return u;
}
}  // namespace

TEST(DocumentFile, ImportedDocumentRoundTripsByteForByte) {
  for (const char* f : {"gamess/water_cis_saps.out", "gamess/dvb_un_sp.out", "gamess/water_mp2.out"})
    if (!Exists(Fixture(f))) GTEST_SKIP() << "fixtures absent";
  TCountingMessages messages;
  TTempDir dir;
  TDocSetup s;
  TDocument& doc = *s.doc;
  SetLayoutOptions(doc, 0.25, 1);
  TMoUnit* water = doc.AddCalculation(Import("gamess/water_cis_saps.out"));
  TMoUnit* alpha = doc.AddCalculation(Import("gamess/dvb_un_sp.out"));
  TMoUnit* mp2 = doc.AddCalculation(Import("gamess/water_mp2.out"));
  ASSERT_TRUE(water && alpha && mp2);
  ASSERT_TRUE(alpha->IsUHF && alpha->OtherSpinMoUnit);
  ASSERT_GT(water->WorkExS()->CalculatedSpectrs->Count(), 0);
  doc.ApplyOptions();
  doc.ShowAll(false);
  doc.SetVisible(alpha->OtherSpinMoUnit, false, true);
  doc.RemoveMoUnit(doc.IndexOf(mp2), true);
  ASSERT_TRUE(mp2->GetDeleted());
  doc.ApplyOptions();
  const TRealRect c0 = doc.GetMoUnitRect(water), c1 = doc.GetMoUnitRect(alpha);
  const double e0 = water->MoList()->Get(2)->Energy;
  AddMark(doc, "{\\rtf1 O 2s}", c0.Left + 0.2 * (c0.Right - c0.Left), e0);
  AddMark(doc, "{\\rtf1 dvb}", c1.Left + 0.6 * (c1.Right - c1.Left), e0, -0.3);
  AddMark(doc, "{\\rtf1 deleted}", c0.Left + 10, e0)->SetDeleted(true);
  auto img = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  img->SetPictureBytes(ReadWholeFile(DataPath("tga/type9_p8_rle.tga")));
  img->FLeft = c0.Left;
  img->FCenterY = e0;
  doc.MoImages->Add(img);
  TMoSeries* b0 = water->ListOfMoSeries()->Get(3);
  TMoSeries* b1 = alpha->ListOfMoSeries()->Get(10);
  auto el = TMoElectr::Create(doc.MoChart, b0, doc.WorkMo.get(), doc.AllGraphicTools.get());
  doc.MoElectrs->Add(el);
  doc.MoConnectors->Add(TMoConnector::Create(b0, b1, doc.MoChart, doc.WorkMo.get(), doc.AllGraphicTools.get()));
  auto sm = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), doc.SpectrChart);
  sm->FMiddleX = 9;
  doc.SpectrMarks->Add(sm);
  TSpectrBand* band = water->WorkExS()->CalculatedSpectrs->Get(0)->SpectrBands->Get(0);
  doc.SpectrConnectors->Add(
      TMoConnector::Create(sm.get(), band, doc.SpectrChart, doc.WorkMo.get(), doc.AllSpectrGraphicTools.get()));
  auto edit = TURAModifyObj::BeginModify(doc.Title);
  doc.Title->SetRtf("{\\rtf1 Water and divinylbenzene}");
  edit->EndModify();
  doc.AddUndoRedoAction(std::move(edit));
  doc.DocumentDescription.Description = "\xC3\xA9 \xCF\x83";
  doc.DensJobs->Add(TDensJob::CreateMoJob(doc.WorkMo.get(), water, water->MoList()->Get(4)).release());
  doc.Scene3DOptions().OptScene3DAtoms->RefRadius = 0.3;
  doc.Scene3DOptions().LightDiffuse = 0.9;

  const std::vector<uint8_t> a = SaveBytes(doc, dir.File("a.orbs"));
  auto b = Load(dir.File("a.orbs"));
  ExpectLoadedState(*b->doc);
  const std::vector<uint8_t> bBytes = SaveBytes(*b->doc, dir.File("b.orbs"));
  auto c = Load(dir.File("b.orbs"));
  const std::vector<uint8_t> cBytes = SaveBytes(*c->doc, dir.File("c.orbs"));
  EXPECT_EQ(bBytes, cBytes);
  ExpectRowsEqual(Payload(a), Payload(bBytes));
  EXPECT_EQ(c->doc->WorkMo->ListOfMoUnit()->Count(), 3);
  EXPECT_EQ(c->doc->MoMarks->Count(), 2);
  EXPECT_EQ(c->doc->SpectrConnectors->Count(), 1);
  EXPECT_EQ(messages.count, 0);
}
#endif

// ---- the stored form stays the same ----------------------------------------------------------

namespace {

// The file saved from `doc` must equal, byte for byte, a reference saved by an earlier build of
// the program: changes to how the bytes are produced (buffers, nested objects written in place)
// must never change what is written.
void ExpectSameAsStored(TDocument& doc, TTempDir& dir, const std::string& reference) {
  const std::vector<uint8_t> now = SaveBytes(doc, dir.File("now.orbs"));
  const std::vector<uint8_t> stored = ReadWholeFile(DataPath(reference));
  ASSERT_FALSE(stored.empty()) << reference;
  // the unpacked bytes first: a difference there is a change of the stored form itself
  const std::vector<uint8_t> payload = Payload(now), storedPayload = Payload(stored);
  EXPECT_EQ(payload.size(), storedPayload.size());
  EXPECT_TRUE(payload == storedPayload) << "the unpacked bytes differ from " << reference;
  EXPECT_EQ(now.size(), stored.size());
  EXPECT_TRUE(now == stored) << "differs from " << reference;
  // and the same again from the same document: nothing is left over from the first save
  EXPECT_TRUE(SaveBytes(doc, dir.File("again.orbs")) == stored);
}

}  // namespace

TEST(DocumentFile, HandBuiltDocumentSavesAsTheStoredReference) {
  SetRandomSeed(59);  // new calculations draw their colours
  TTempDir dir;
  TDocSetup s;
  FillHandBuilt(s);
  ExpectSameAsStored(*s.doc, dir, "handbuilt_reference.orbs");
}

#ifdef ZT_HAVE_IMPORT
// A calculation read from an output carries the deepest nesting a file has: basis, atoms, orbital
// sets with their coefficient matrices.
TEST(DocumentFile, ImportedCalculationSavesAsTheStoredReference) {
  SetRandomSeed(59);  // new calculations draw their colours
  const std::string path = std::string(ZT_TEST_DATA_DIR) + "/import/gamess/hand_rhf.out";
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(*u, path, nullptr, GetFileType(path)));
  u->FileName = "hand_rhf.out";  // the stored bytes must not depend on where the sources are
  TTempDir dir;
  TDocSetup s;
  TDocument& doc = *s.doc;
  SetLayoutOptions(doc, 0.25, 1);
  TMoUnit* unit = doc.AddCalculation(std::move(u));
  ASSERT_NE(unit, nullptr);
  doc.ApplyOptions();
  doc.ShowAll(false);
  const TRealRect c = doc.GetMoUnitRect(unit);
  AddMark(doc, "{\\rtf1 O 2s}", c.Left + 0.2 * (c.Right - c.Left), unit->MoList()->Get(1)->Energy);
  doc.DensJobs->Add(TDensJob::CreateMoJob(doc.WorkMo.get(), unit, unit->MoList()->Get(4)).release());
  ExpectSameAsStored(doc, dir, "imported_reference.orbs");
}
#endif

// ---- version rules ----------------------------------------------------------------------------

namespace {

// A saved hand-built document's payload.
std::vector<uint8_t> SavedPayload(TTempDir& dir) {
  TDocSetup s;
  FillHandBuilt(s);
  return Payload(SaveBytes(*s.doc, dir.File("base.orbs")));
}

bool LoadPayload(TTempDir& dir, const std::vector<uint8_t>& payload, std::unique_ptr<TDocSetup>& out) {
  WriteBytes(dir.File("patched.orbs"), Repack(payload));
  bool ok = false;
  out = Load(dir.File("patched.orbs"), &ok);
  return ok;
}

}  // namespace

TEST(DocumentFile, VersionRules) {
  TTempDir dir;
  const std::vector<uint8_t> base = SavedPayload(dir);
  struct {
    double version;
    bool loads;
    bool scene;  // row 19 read
  } cases[] = {{1.4, true, false},   {1.39, false, false}, {1.399, false, false}, {1.49, true, false},
               {1.4901, true, true}, {1.5, true, true},    {1.6, true, true}};
  for (auto c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> p = base;
    PutDouble(p, 0, c.version);
    std::unique_ptr<TDocSetup> s;
    EXPECT_EQ(LoadPayload(dir, p, s), c.loads);
    EXPECT_EQ(s->doc->FileSaved, c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(s->doc->WorkMo->ListOfMoUnit()->Count(), 3);
    EXPECT_DOUBLE_EQ(s->doc->Scene3DOptions().LightAmbient, c.scene ? 0.4 : 0.25);
  }
  // A newer layout with bytes after row 19 is read the same way.
  std::vector<uint8_t> p = base;
  PutDouble(p, 0, 1.6);
  for (int i = 0; i < 100; ++i) p.push_back(static_cast<uint8_t>(i * 37));
  std::unique_ptr<TDocSetup> s;
  EXPECT_TRUE(LoadPayload(dir, p, s));
  EXPECT_DOUBLE_EQ(s->doc->Scene3DOptions().LightAmbient, 0.4);
  // A version that is not a number is no version.
  p = base;
  PutDouble(p, 0, std::nan(""));
  EXPECT_FALSE(LoadPayload(dir, p, s));
}

TEST(DocumentFile, FootersOfANewerMinimumKeepTheirDefaults) {
  TTempDir dir;
  std::vector<uint8_t> p = SavedPayload(dir);
  // Stored minimum 1.5 in rows 13 (MO footer) and 17 (spectrum footer): both blobs are skipped.
  for (int row : {13, 17}) PutDouble(p, RowOffset(p, row) + 16, 1.5);
  std::unique_ptr<TDocSetup> s;
  ASSERT_TRUE(LoadPayload(dir, p, s));
  EXPECT_EQ(s->doc->Foot->Rtf(), kDefaultFootRtf);
  EXPECT_EQ(s->doc->FootSpectr->Rtf(), "");
  EXPECT_EQ(s->doc->TitleSpectr->Rtf(), kDefaultSpectrTitleRtf);
}

TEST(DocumentFile, AddingACalculationStoresTheSpectrumRangeLoadingDoesNot) {
  TTempDir dir;
  TDocSetup s;
  TSpectrumDiagramOptions& o = *s.doc->Options()->SpectrumDiagramOption;
  o.MinWaveLeng = 3;
  o.MaxWaveLeng = 4;
  auto u = UnitWithLevels({-2, -1});
  AddSpectrum(*u, {2, 5});
  s.doc->AddCalculation(std::move(u));
  EXPECT_NEAR(o.MinWaveLeng, -0.4, 1e-12);
  EXPECT_NEAR(o.MaxWaveLeng, 7.4, 1e-12);
  o.MinWaveLeng = 3;
  o.MaxWaveLeng = 4;
  s.doc->SaveToOrbsFile(dir.File("r.orbs"));
  auto b = Load(dir.File("r.orbs"));
  EXPECT_EQ(b->doc->Options()->SpectrumDiagramOption->MinWaveLeng, 3);
  EXPECT_EQ(b->doc->Options()->SpectrumDiagramOption->MaxWaveLeng, 4);
}

// ---- damaged and foreign files ----------------------------------------------------------------

namespace {

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(n);
  return out;
}

std::vector<uint8_t> Tagged(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f = {'O', 'r', 'b', 's'};
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

}  // namespace

TEST(DocumentFile, BadFilesAreRefusedAndFreeCleanly) {
  TTempDir dir;
  TDocSetup good;
  FillHandBuilt(good);
  const std::vector<uint8_t> valid = SaveBytes(*good.doc, dir.File("valid.orbs"));
  const std::vector<uint8_t> payload = Payload(valid);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.push_back({"empty", {}});
  files.push_back({"3 bytes", {'O', 'r', 'b'}});
  files.push_back({"tag alone", {'O', 'r', 'b', 's'}});
  files.push_back({"tag and garbage", Tagged({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
  files.push_back({"half", std::vector<uint8_t>(valid.begin(), valid.begin() + valid.size() / 2)});
  files.push_back({"all but one", std::vector<uint8_t>(valid.begin(), valid.end() - 1)});
  std::vector<uint8_t> flipped = valid;
  flipped[flipped.size() / 3] ^= 0x20;
  files.push_back({"one byte flipped", flipped});
  // A gzip file of the payload: deflate data, but not a zlib stream.
  {
    std::vector<uint8_t> gz = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    std::vector<uint8_t> d = Deflate(payload);
    gz.insert(gz.end(), d.begin() + 2, d.end() - 4);
    files.push_back({"gzip", gz});
  }
  if (Exists(Fixture("gamess/water_mp2.out"))) files.push_back({"an output", ReadWholeFile(Fixture("gamess/water_mp2.out"))});
  // An inflated length of 2^62 in front of a short body.
  {
    std::vector<uint8_t> raw(8 + 32, 0);
    const int64_t huge = int64_t(1) << 62;
    std::memcpy(raw.data(), &huge, 8);
    files.push_back({"length 2^62", Tagged(Deflate(raw))});
  }
  // Row 3's byte count runs past the end of the data.
  {
    std::vector<uint8_t> p = payload;
    const int64_t big = int64_t(1) << 40;
    std::memcpy(p.data() + 16, &big, 8);
    files.push_back({"blob past the end", Repack(p)});
  }
  // The payload stops inside row 12.
  {
    std::vector<uint8_t> p(payload.begin(), payload.begin() + RowOffset(payload, 12) + 5);
    files.push_back({"payload cut", Repack(p)});
  }

  // A second document stays as it is while the others fail.
  TDocSetup other;
  FillHandBuilt(other);
  other.doc->SaveToOrbsFile(dir.File("other.orbs"));
  const std::vector<uint8_t> otherBytes = ReadWholeFile(dir.File("other.orbs"));
  auto edit = TURAModifyObj::BeginModify(other.doc->Foot);
  other.doc->Foot->SetRtf("{\\rtf1 x}");
  edit->EndModify();
  other.doc->AddUndoRedoAction(std::move(edit));
  other.doc->FileSaved = true;
  const int otherActions = other.doc->UndoRedoActionListMO->Count();

  for (auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteBytes(dir.File("bad.orbs"), bytes);
    bool ok = true;
    auto s = Load(dir.File("bad.orbs"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s->doc->FileSaved);
    EXPECT_FALSE(s->doc->Loading);
  }
  EXPECT_FALSE(TDocument().LoadFromOrbsFile(dir.File("no such file.orbs")));
  EXPECT_FALSE(TDocument().LoadFromOrbsFile(dir.Path()));
  EXPECT_TRUE(other.doc->FileSaved);
  EXPECT_EQ(other.doc->UndoRedoActionListMO->Count(), otherActions);
  EXPECT_EQ(ReadWholeFile(dir.File("other.orbs")), otherBytes);
}

TEST(DocumentFile, CutAnywhereFailsWithoutHarm) {
  TTempDir dir;
  TDocSetup good;
  FillHandBuilt(good);
  const std::vector<uint8_t> valid = SaveBytes(*good.doc, dir.File("valid.orbs"));
  const size_t step = std::max<size_t>(1, valid.size() / 97);
  for (size_t n = 0; n < valid.size(); n += step) {
    SCOPED_TRACE(n);
    WriteBytes(dir.File("cut.orbs"), std::vector<uint8_t>(valid.begin(), valid.begin() + n));
    TDocument d;
    EXPECT_FALSE(d.LoadFromOrbsFile(dir.File("cut.orbs")));
  }
}

// A calculation whose orbitals could not be read is damage, said once, not a calculation stored
// without orbitals: its list's count made negative or smaller (0 among them: the orbitals after
// it are left unread), its first orbital's block made to run past the list, or both.  A calculation stored without orbitals loads without a word.
TEST(DocumentFile, OrbitalsThatCannotBeReadMarkTheDocumentDamaged) {
  TTempDir dir;
  TDocSetup s;
  FillHandBuilt(s);
  const TMoUnit& first = *s.doc->WorkMo->ListOfMoUnit()->Get(0);
  const int orbitals = first.MoList()->Count();
  ASSERT_GT(orbitals, 0);
  // The stored MO list of the first calculation: its blob is found in the payload by its bytes.
  const std::vector<uint8_t> list = first.MoList()->GetInStream()->Bytes();
  const std::vector<uint8_t> base = Payload(SaveBytes(*s.doc, dir.File("base.orbs")));
  const auto at = std::search(base.begin(), base.end(), list.begin(), list.end());
  ASSERT_NE(at, base.end());
  const size_t blob = static_cast<size_t>(at - base.begin());
  // Inside it: the header, seven counts, then the orbital list as Int64 length + blob (header,
  // Int32 count, the orbitals as Int64 length + blob).
  const size_t count = blob + 16 + 7 * 4 + 8 + 16;
  const size_t firstOrbital = count + 4;
  int32_t stored = 0;
  std::memcpy(&stored, base.data() + count, 4);
  ASSERT_EQ(stored, orbitals);
  std::unique_ptr<TDocSetup> intact;
  ASSERT_TRUE(LoadPayload(dir, base, intact));
  const TListOfMoUnit& saved = *intact->doc->WorkMo->ListOfMoUnit();
  struct TCase {
    const char* what;
    bool negativeCount, firstRunsPast;
    int32_t smallerCount = -1;  // the count made this smaller one (the orbitals after it go unread)
  } cases[] = {{"a negative count", true, false},
               {"the first orbital running past the list", false, true},
               {"both", true, true},
               {"a count of 0", false, false, 0},
               {"a count one short", false, false, orbitals - 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> p = base;
    const int32_t negative = -3;
    const int64_t huge = int64_t{1} << 40;
    if (c.negativeCount) std::memcpy(p.data() + count, &negative, 4);
    if (c.smallerCount >= 0) std::memcpy(p.data() + count, &c.smallerCount, 4);
    if (c.firstRunsPast) std::memcpy(p.data() + firstOrbital, &huge, 8);
    TCountingMessages messages;
    std::unique_ptr<TDocSetup> back;
    ASSERT_TRUE(LoadPayload(dir, p, back));
    EXPECT_TRUE(back->doc->LoadWasDamaged());
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.last, TWorkMo::kDamagedMessage);
    // The calculations keep their places; the others keep their orbitals.
    const TListOfMoUnit& units = *back->doc->WorkMo->ListOfMoUnit();
    ASSERT_EQ(units.Count(), saved.Count());
    EXPECT_LT(units.Get(0)->MoList()->Count(), orbitals);
    for (int i = 1; i < units.Count(); ++i) EXPECT_EQ(units.Get(i)->MoList()->Count(), saved.Get(i)->MoList()->Count()) << i;
  }

  TDocSetup empty;
  empty.doc->AddCalculation(UnitWithLevels({}, "none.out"));
  SaveBytes(*empty.doc, dir.File("none.orbs"));
  TCountingMessages messages;
  bool ok = false;
  auto back = Load(dir.File("none.orbs"), &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(back->doc->LoadWasDamaged());
  EXPECT_EQ(messages.count, 0);
  EXPECT_EQ(back->doc->WorkMo->ListOfMoUnit()->Get(0)->MoList()->Count(), 0);
}

// Stored counts that are wrong but still fit, in a document whose calculation holds coefficients
// and a basis: the coefficient count of one orbital (fewer, or none), that orbital's stored
// versions (an older layout without coefficients, or one too new to read), its byte count (the
// list then meets its next orbital in the wrong place, or ends), the basis size the list states
// (2 147 483 647 among random ones), and its electron counts (an occupied count made 0, negative
// or another number, which no longer gives the occupations stored with the orbitals; the total
// made negative).  Each loads what fits and the document is marked
// damaged, said once; the orbitals as stored were all read, so no intact orbital is lost unmarked.
TEST(DocumentFile, StoredCountsThatStillFitMarkTheDocumentDamaged) {
  TTempDir dir;
  const std::vector<uint8_t> base = Payload(ReadWholeFile(DataPath("imported_reference.orbs")));
  std::unique_ptr<TDocSetup> intact;
  {
    TCountingMessages messages;
    ASSERT_TRUE(LoadPayload(dir, base, intact));
    ASSERT_FALSE(intact->doc->LoadWasDamaged());
    ASSERT_EQ(messages.count, 0);
  }
  const TMoUnit& unit = *intact->doc->WorkMo->ListOfMoUnit()->Get(0);
  const TMOList& mo = *unit.MoList();
  const int orbitals = mo.Count();
  const int nbf = mo.NumberOfBasisFunctions;
  ASSERT_GT(orbitals, 1);
  ASSERT_GT(nbf, 1);
  ASSERT_EQ(mo.Get(0)->Size(), nbf);
  // The stored MO list (found by its bytes): header, seven Int32 counts (the fifth the basis
  // size), the orbital list as Int64 length + blob (header, Int32 count, then each orbital as
  // Int64 length + blob ending in Int32 n, n coefficients and the occupation).
  const std::vector<uint8_t> list = mo.GetInStream()->Bytes();
  const auto at = std::search(base.begin(), base.end(), list.begin(), list.end());
  ASSERT_NE(at, base.end());
  const size_t blob = static_cast<size_t>(at - base.begin());
  const size_t basisSize = blob + 16 + 4 * 4;
  int32_t stored = 0;
  std::memcpy(&stored, base.data() + basisSize, 4);
  ASSERT_EQ(stored, nbf);
  std::vector<size_t> orbitalAt;  // the Int64 length in front of each orbital
  size_t p = blob + 16 + 7 * 4 + 8 + 16 + 4;
  for (int i = 0; i < orbitals; ++i) {
    orbitalAt.push_back(p);
    int64_t n = 0;
    std::memcpy(&n, base.data() + p, 8);
    p += 8 + static_cast<size_t>(n);
  }
  const auto orbitalSize = [&](int i) {
    int64_t n = 0;
    std::memcpy(&n, base.data() + orbitalAt[i], 8);
    return n;
  };

  enum TKind { Count, Version, MinVersion, ByteCount, BasisSize, Electrons };
  const char* names[] = {"coefficient count", "version", "minimum version", "byte count", "basis size",
                         "electron count"};
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    std::mt19937_64 rng(seed);
    for (TKind kind : {Count, Version, MinVersion, ByteCount, BasisSize, Electrons}) {
      const int i = static_cast<int>(rng() % orbitals);
      std::vector<uint8_t> d = base;
      const size_t head = orbitalAt[i] + 8;  // the orbital's two version doubles
      const int64_t size = orbitalSize(i);
      std::string what = std::string(names[kind]) + ", seed " + std::to_string(seed);
      switch (kind) {
        case Count: {
          const int32_t fewer = static_cast<int32_t>(rng() % nbf);
          std::memcpy(d.data() + head + size - 8 - 8 * nbf - 4, &fewer, 4);
          what += ": orbital " + std::to_string(i + 1) + " states " + std::to_string(fewer);
          break;
        }
        case Version: {
          const double older = 1.0 + 0.1 * static_cast<double>(rng() % 4);  // 1.0 .. 1.3
          PutDouble(d, static_cast<int64_t>(head), older);
          what += ": orbital " + std::to_string(i + 1) + " of version " + std::to_string(older);
          break;
        }
        case MinVersion:
          PutDouble(d, static_cast<int64_t>(head + 8), 2.0 + static_cast<double>(rng() % 100));
          what += ": orbital " + std::to_string(i + 1);
          break;
        case ByteCount: {
          const int64_t shorter = static_cast<int64_t>(rng() % static_cast<uint64_t>(size));
          std::memcpy(d.data() + orbitalAt[i], &shorter, 8);
          what += ": orbital " + std::to_string(i + 1) + " of " + std::to_string(shorter) + " bytes";
          break;
        }
        case BasisSize: {
          int32_t wrong = seed == 1 ? 2147483647 : static_cast<int32_t>(1 + rng() % 1000);
          if (wrong == nbf) ++wrong;
          std::memcpy(d.data() + basisSize, &wrong, 4);
          what += ": " + std::to_string(wrong);
          break;
        }
        case Electrons: {
          // The total (the first of the seven counts) made negative, or the alpha or beta
          // occupied count (the third, fourth) made 0, negative or another number.
          const size_t field = blob + 16 + 4 * (seed % 3 == 0 ? 0 : 1 + seed % 3);
          int32_t old = 0;
          std::memcpy(&old, d.data() + field, 4);
          const int32_t choices[] = {0, -1, old + 1 + static_cast<int32_t>(rng() % 5), -2147483647 - 1};
          int32_t wrong = choices[seed == 3 ? 1 : rng() % 4];
          if (field == blob + 16 && wrong >= 0) wrong = -1 - wrong;  // the total is judged only when negative
          std::memcpy(d.data() + field, &wrong, 4);
          what += ": field " + std::to_string((field - blob - 16) / 4 + 1) + " from " + std::to_string(old) + " to " +
                  std::to_string(wrong);
          break;
        }
      }
      SCOPED_TRACE(what);
      TCountingMessages messages;
      std::unique_ptr<TDocSetup> back;
      ASSERT_TRUE(LoadPayload(dir, d, back));
      EXPECT_TRUE(back->doc->LoadWasDamaged());
      EXPECT_EQ(messages.count, 1);
      // Counts the damage leaves in disagreement are named on the lines after the first.
      EXPECT_EQ(messages.last.substr(0, messages.last.find('\n')), TWorkMo::kDamagedMessage);
      ASSERT_EQ(back->doc->WorkMo->ListOfMoUnit()->Count(), 1);
    }
  }
}

namespace {

// Where one stored count sits in a saved payload: the first place the bytes of the object that
// states it are found, plus the count's offset inside that object's blob.
size_t FindStored(const std::vector<uint8_t>& payload, const TSavingObj& obj, size_t offset) {
  const std::vector<uint8_t> bytes = obj.GetInStream()->Bytes();
  const auto at = std::search(payload.begin(), payload.end(), bytes.begin(), bytes.end());
  EXPECT_NE(at, payload.end());
  return at == payload.end() ? 0 : static_cast<size_t>(at - payload.begin()) + offset;
}

#ifdef ZT_HAVE_IMPORT
// The payload of a document that holds one calculation read from the file.
std::vector<uint8_t> ImportedPayload(TTempDir& dir, const std::string& path, int fileType) {
  auto u = TMoUnit::CreateEmpty();
  if (!ReadFile(*u, path, nullptr, fileType)) return {};
  TDocSetup s;
  s.doc->AddCalculation(std::move(u));
  s.doc->ApplyOptions();
  return Payload(SaveBytes(*s.doc, dir.File("imported.orbs")));
}
#endif

}  // namespace

// A stored count of a calculation that disagrees with what the calculation holds marks the
// document damaged, and the message names both numbers (not which one is right): the electron
// total against the occupied orbitals, the AO labels (an atom's label list stating fewer) against
// the basis functions, the atom list stating fewer atoms than it holds.  The document as saved
// loads without a word.
TEST(DocumentFile, StoredCountsThatDisagreeMarkTheDocumentDamaged) {
  TTempDir dir;
  struct TDoc {
    std::string name;
    std::vector<uint8_t> payload;
  };
  std::vector<TDoc> docs = {{"imported_reference.orbs", Payload(ReadWholeFile(DataPath("imported_reference.orbs")))}};
#ifdef ZT_HAVE_IMPORT
  if (Exists(Fixture("gamess/dvb_sp.out")))
    docs.push_back({"gamess/dvb_sp.out", ImportedPayload(dir, Fixture("gamess/dvb_sp.out"), kFileTypeGamess)});
  if (Exists(Fixture("gamess/dvb_un_sp.out")))
    docs.push_back({"gamess/dvb_un_sp.out", ImportedPayload(dir, Fixture("gamess/dvb_un_sp.out"), kFileTypeGamess)});
#endif
  // Layouts: a list's blob is the header (16 bytes), then its Int32 count; the MO list's blob
  // the header, then the Int32 electron total.
  struct TCase {
    const char* doc;
    const char* what;
    int field;  // 0 electron total, 1 the AO labels of the first atom with more than two, 2 atoms
    int32_t value;
    std::string said;
  } cases[] = {
      {"imported_reference.orbs", "electron total 0", 0, 0, "the electron total is 0, the occupied orbitals hold 10."},
      {"imported_reference.orbs", "electron total 12", 0, 12, "the electron total is 12, the occupied orbitals hold 10."},
      {"imported_reference.orbs", "the O atom with 2 of its 5 AO labels", 1, 2, "4 AO labels for 7 basis functions."},
      {"imported_reference.orbs", "1 of 3 atoms", 2, 1, "the atom list states 1 atoms, it holds 3."},
      {"gamess/dvb_sp.out", "electron total 0", 0, 0, "the electron total is 0, the occupied orbitals hold 70."},
      {"gamess/dvb_sp.out", "a C atom with 2 of its 5 AO labels", 1, 2, "57 AO labels for 60 basis functions."},
      {"gamess/dvb_sp.out", "7 of 20 atoms", 2, 7, "the atom list states 7 atoms, it holds 20."},
      {"gamess/dvb_un_sp.out", "electron total 0", 0, 0, "the electron total is 0, the occupied orbitals hold 69."},
  };
  for (const TDoc& d : docs) {
    SCOPED_TRACE(d.name);
    ASSERT_FALSE(d.payload.empty());
    std::unique_ptr<TDocSetup> intact;
    {
      TCountingMessages messages;
      ASSERT_TRUE(LoadPayload(dir, d.payload, intact));
      EXPECT_FALSE(intact->doc->LoadWasDamaged());
      EXPECT_EQ(messages.count, 0) << messages.last;
    }
    const TMoUnit& unit = *intact->doc->WorkMo->ListOfMoUnit()->Get(0);
    const TAtoms& atoms = *unit.LstOfAtoms();
    int labelled = 0;
    while (labelled < atoms.Count() && atoms.Get(labelled)->AOs.Count() <= 2) ++labelled;
    ASSERT_LT(labelled, atoms.Count());
    for (const TCase& c : cases) {
      if (d.name != c.doc) continue;
      SCOPED_TRACE(c.what);
      std::vector<uint8_t> p = d.payload;
      const size_t at = c.field == 0   ? FindStored(p, *unit.MoList(), 16)
                        : c.field == 1 ? FindStored(p, atoms.Get(labelled)->AOs, 16)
                                       : FindStored(p, atoms, 16);
      ASSERT_GT(at, 0u);
      std::memcpy(p.data() + at, &c.value, 4);
      TCountingMessages messages;
      std::unique_ptr<TDocSetup> back;
      ASSERT_TRUE(LoadPayload(dir, p, back));
      EXPECT_TRUE(back->doc->LoadWasDamaged());
      EXPECT_EQ(messages.count, 1);
      EXPECT_EQ(messages.last.rfind(TWorkMo::kCountsDisagreeMessage, 0), 0u) << messages.last;
      EXPECT_NE(messages.last.find("Calculation 1 (" + unit.Name() + "): " + c.said), std::string::npos) << messages.last;
      // Said once for an unrestricted pair, whose halves both state the counts.
      const size_t first = messages.last.find(c.said);
      EXPECT_EQ(messages.last.find(c.said, first + 1), std::string::npos) << messages.last;
      // What was read stays: the calculations keep their places.
      EXPECT_EQ(back->doc->WorkMo->ListOfMoUnit()->Count(), intact->doc->WorkMo->ListOfMoUnit()->Count());
    }
  }
}

#ifdef ZT_HAVE_IMPORT
// Documents of real outputs with one stored count changed either way, each marked damaged with
// the counts named on a line of the message:
//  - the atom list's count one more or one fewer than the atoms it holds (every atom loads);
//  - the byte count of an atom in the middle of the list one more or one fewer: the list meets the
//    next atom's length in the wrong place and ends there, so the calculation holds the atoms up to
//    that one, read in part;
//  - the basis size one below the orbitals listed (outputs without coefficients among them, where
//    nothing else states it), and one above the size it had where AO labels state it too.
TEST(DocumentFile, StoredCountsThatDisagreeEitherWayMarkTheDocumentDamaged) {
  if (!Exists(Fixture("qchem/dvb_td.out"))) GTEST_SKIP() << "fixtures absent";
  const std::pair<const char*, int> outputs[] = {
      {"qchem/dvb_td.out", kFileTypeQchem},        {"qchem/water_cis.out", kFileTypeQchem},
      {"gamess/dvb_sp.out", kFileTypeGamess},      {"gamess/water_cis_saps.out", kFileTypeGamess},
      {"gaussian/dvb_un_sp.log", kFileTypeGaussian}, {"gaussian/dvb_sp.out", kFileTypeGaussian},
      {"nwchem/dvb_sp_hf.out", kFileTypeNWChem},   {"molden/molpro/nh3_molpro2012.molden", kFileTypeMolpro},
      {"molden/orca/h2o.molden.input", kFileTypeORCA}};
  TTempDir dir;
  for (const auto& [rel, type] : outputs) {
    SCOPED_TRACE(rel);
    std::vector<uint8_t> payload;
    {
      TCountingMessages importMessages;
      payload = ImportedPayload(dir, Fixture(rel), type);
    }
    ASSERT_FALSE(payload.empty());
    std::unique_ptr<TDocSetup> intact;
    {
      TCountingMessages messages;
      ASSERT_TRUE(LoadPayload(dir, payload, intact));
      ASSERT_FALSE(intact->doc->LoadWasDamaged()) << messages.last;
    }
    const TMoUnit& unit = *intact->doc->WorkMo->ListOfMoUnit()->Get(0);
    const TAtoms& atoms = *unit.LstOfAtoms();
    const TMOList& mo = *unit.MoList();
    const int n = atoms.Count();
    ASSERT_GE(n, 3);
    const int nbf = mo.NumberOfBasisFunctions;
    int orbitals = mo.Count();
    for (int i = 0; i < mo.Count(); ++i) orbitals = std::max(orbitals, mo.Get(i)->OrbitalID);
    ASSERT_GT(nbf, 1);
    const int middle = n / 2 - 1;  // an atom before the last: the list ends after it
    const std::string atomList = "the atom list states ";

    struct TCase {
      std::string what;
      size_t at;  // where the new value goes
      int64_t value;
      int width;  // 4 or 8 bytes
      std::string said;
      const char* head;  // the message's first line
      int atomsLoaded;   // -1: not asked
    };
    const size_t count = FindStored(payload, atoms, 16);
    const size_t length = FindStored(payload, *atoms.Get(middle), 0) - 8;
    int64_t blob = 0;
    std::memcpy(&blob, payload.data() + length, 8);
    ASSERT_EQ(blob, atoms.Get(middle)->GetInStream()->Size());
    const size_t basis = FindStored(payload, mo, 16 + 4 * 4);
    const char* counts = TWorkMo::kCountsDisagreeMessage;
    const char* inPart = TWorkMo::kDamagedMessage;
    // Coefficients that no longer fit the basis size are damage of their own.
    const char* basisHead = mo.Count() > 0 && mo.Get(0)->Size() > 0 ? inPart : counts;
    std::vector<TCase> cases = {
        {"atom count one more", count, n + 1, 4, atomList + std::to_string(n + 1) + " atoms, it holds " + std::to_string(n), counts, n},
        {"atom count one fewer", count, n - 1, 4, atomList + std::to_string(n - 1) + " atoms, it holds " + std::to_string(n), counts, n - 1},
        {"middle atom's byte count one fewer", length, blob - 1, 8,
         atomList + std::to_string(n) + " atoms, it holds " + std::to_string(middle + 1), inPart, middle + 1},
        {"middle atom's byte count one more", length, blob + 1, 8,
         atomList + std::to_string(n) + " atoms, it holds " + std::to_string(middle + 1), inPart, middle + 1},
        {"basis size below the orbitals", basis, orbitals - 1, 4,
         std::to_string(orbitals - 1) + " basis functions for " + std::to_string(orbitals) + " orbitals", basisHead, -1}};
    if (const int labels = atoms.TotalAOCount(); labels > 0)
      cases.push_back({"basis size one more", basis, nbf + 1, 4,
                       std::to_string(labels) + " AO labels for " + std::to_string(nbf + 1) + " basis functions", basisHead, -1});
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<uint8_t> p = payload;
      std::memcpy(p.data() + c.at, &c.value, static_cast<size_t>(c.width));
      TCountingMessages messages;
      std::unique_ptr<TDocSetup> back;
      ASSERT_TRUE(LoadPayload(dir, p, back));
      EXPECT_TRUE(back->doc->LoadWasDamaged());
      EXPECT_EQ(messages.count, 1);
      EXPECT_EQ(messages.last.substr(0, messages.last.find('\n')), c.head);
      EXPECT_NE(messages.last.find("\nCalculation 1 (" + unit.Name() + "): " + c.said + "."), std::string::npos)
          << messages.last;
      const TListOfMoUnit& units = *back->doc->WorkMo->ListOfMoUnit();
      ASSERT_EQ(units.Count(), intact->doc->WorkMo->ListOfMoUnit()->Count());
      if (c.atomsLoaded >= 0) {
        EXPECT_EQ(units.Get(0)->LstOfAtoms()->Count(), c.atomsLoaded);
      }
    }
  }
}
#endif

#ifdef ZT_HAVE_IMPORT
// Every real output a reader loads, saved as a document and read back: no stored count disagrees
// (nor does a list hold more orbitals than the basis has functions).
TEST(DocumentFile, DocumentsOfEveryReadableFixtureLoadWithoutAWord) {
  if (!Exists(Fixture("gamess/dvb_sp.out"))) GTEST_SKIP() << "fixtures absent";
  namespace fs = std::filesystem;
  const std::map<std::string, int> byFolder = {{"gamess", kFileTypeGamess},       {"gaussian", kFileTypeGaussian},
                                               {"qchem", kFileTypeQchem},         {"nwchem", kFileTypeNWChem},
                                               {"dirac", kFileTypeDirac},         {"molden/molpro", kFileTypeMolpro},
                                               {"molden/orca", kFileTypeORCA},    {"molden/turbomole", kFileTypeTurbomole},
                                               {"molden/cfour", kFileTypeCFOUR}};
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(ZT_FIXTURES_DIR))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), ZT_FIXTURES_DIR).generic_string());
  std::sort(files.begin(), files.end());
  // DIRAC outputs are read with a large-component basis beside them (the test data's files); their
  // spinors are listed against that basis, a layout of its own.
  const std::map<std::string, std::string> diracBasis = {{"dirac/CO_CO.out", "CO_631g_uncontracted"},
                                                         {"dirac/F2_F2.out", "F_631g"},
                                                         {"dirac/dirac23_scheme6_N2.out", "N_sto3g_uncontracted"},
                                                         {"dirac/fo_anion_x2c_relcc_frozen_core.out", "FO_321g_uncontracted"},
                                                         {"dirac/methane.whitespace_mol.out", "CH4_sto3g_uncontracted"}};
  TTempDir dir;
  int loaded = 0, diracLoaded = 0;
  for (const std::string& rel : files) {
    const std::string folder = rel.substr(0, rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/'));
    if (!byFolder.count(folder)) continue;
    SCOPED_TRACE(rel);
    std::string path = Fixture(rel);
    const auto basis = diracBasis.find(rel);
    if (basis != diracBasis.end()) {
      const std::string beside = dir.File("dirac");
      fs::create_directories(beside);
      path = beside + "/" + fs::path(rel).filename().string();
      fs::copy_file(Fixture(rel), path, fs::copy_options::overwrite_existing);
      fs::copy_file(std::string(ZT_TEST_DATA_DIR) + "/import/dirac/" + basis->second + ".basis.L", beside + "/basis.L",
                    fs::copy_options::overwrite_existing);
    }
    std::vector<uint8_t> payload;
    {
      TCountingMessages importMessages;  // what the import says is not asked here
      payload = ImportedPayload(dir, path, byFolder.at(folder));
    }
    if (payload.empty()) continue;  // a file this reader refuses
    if (basis != diracBasis.end()) ++diracLoaded;
    TCountingMessages messages;
    std::unique_ptr<TDocSetup> back;
    ASSERT_TRUE(LoadPayload(dir, payload, back));
    EXPECT_FALSE(back->doc->LoadWasDamaged());
    EXPECT_EQ(messages.count, 0) << messages.last;
    ++loaded;
  }
  EXPECT_GT(loaded, 30);
  EXPECT_EQ(diracLoaded, static_cast<int>(diracBasis.size()));
}
#endif

TEST(DocumentFile, DamageInsideAnObjectKeepsWhatWasReadAndSaysSoOnce) {
  TTempDir dir;
  std::vector<uint8_t> p = SavedPayload(dir);
  // Row 4 (marks): the list count says 50 marks, three are there.
  const int64_t row4 = RowOffset(p, 4);
  const int32_t fifty = 50;
  std::memcpy(p.data() + row4 + 8 + 16, &fifty, 4);
  TCountingMessages messages;
  std::unique_ptr<TDocSetup> s;
  EXPECT_TRUE(LoadPayload(dir, p, s));
  EXPECT_TRUE(s->doc->LoadWasDamaged());
  EXPECT_EQ(s->doc->MoMarks->Count(), 3);
  EXPECT_EQ(messages.count, 1);
  EXPECT_EQ(messages.last, TDocument::kDamagedMessage);
}

// ---- saving -----------------------------------------------------------------------------------

TEST(DocumentFile, AFailedSaveLeavesThePreviousFile) {
  TTempDir dir;
  TDocSetup s;
  FillHandBuilt(s);
  const std::string path = dir.File("work.orbs");
  s.doc->SaveToOrbsFile(path);
  const std::vector<uint8_t> old = ReadWholeFile(path);
  s.doc->DocumentDescription.Description = "changed";
  s.doc->FileSaved = false;

  // A write that fails after half the bytes.
  const int64_t prev = SetAtomicWriteFailAfter(static_cast<int64_t>(old.size() / 2));
  try {
    s.doc->SaveToOrbsFile(path);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
  }
  SetAtomicWriteFailAfter(prev);
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_FALSE(s.doc->FileSaved);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"work.orbs"}));

  // The file-size limit of the process (SIGXFSZ ignored: the write fails with EFBIG instead).
  {
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    rlimit small = lim;
    small.rlim_cur = old.size() / 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(s.doc->SaveToOrbsFile(path), EInOutError);
    setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"work.orbs"}));

  // A path under a regular file.
  try {
    s.doc->SaveToOrbsFile(path + "/inside.orbs");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("inside.orbs"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Not a directory"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(s.doc->FileSaved);

  // Then a save that works replaces the file and keeps its permissions.
  chmod(path.c_str(), 0640);
  s.doc->SaveToOrbsFile(path);
  EXPECT_TRUE(s.doc->FileSaved);
  EXPECT_NE(ReadWholeFile(path), old);
  struct stat st{};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"work.orbs"}));
}

TEST(DocumentFile, SavingThroughALinkReplacesTheLinkedFile) {
  TTempDir dir;
  TDocument doc;
  doc.SaveToOrbsFile(dir.File("real.orbs"));
  ASSERT_EQ(symlink("real.orbs", dir.File("link.orbs").c_str()), 0);
  doc.DocumentDescription.Description = "via the link";
  doc.SaveToOrbsFile(dir.File("link.orbs"));
  struct stat st{};
  ASSERT_EQ(lstat(dir.File("link.orbs").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  TDocument back;
  ASSERT_TRUE(back.LoadFromOrbsFile(dir.File("real.orbs")));
  EXPECT_EQ(back.DocumentDescription.Description, "via the link");
}


// A small file whose body inflates far beyond what a document packs to is refused from its
// stated size before the body is inflated, with the reason beside "Cannot read file"; so is a
// body whose head holds no version this program reads.
TEST(DocumentFile, ADecompressionBombIsRefusedBeforeItIsInflated) {
  TTempDir dir;
  const int64_t big = int64_t{300} << 20;  // above every bound for a file this small
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"300 MiB of zeros", zt_test::OrbsBombFile(big, 1.5, big - 16), "more than the"},
      {"a stated size the body does not hold", zt_test::OrbsBombFile(int64_t{1} << 40, 1.5, 1 << 20), "more than the"},
      {"no version", zt_test::OrbsBombFile(1 << 20, std::nan(""), (1 << 20) - 16), "no document version"},
      {"an old version", zt_test::OrbsBombFile(1 << 20, 1.0, (1 << 20) - 16), "old version"},
      {"a small body with a stream that runs on", zt_test::OrbsBombFile(64, 1.5, int64_t{64} << 20), "more than the 64 bytes"},
  };
  EXPECT_EQ(OrbsInflateBound(1 << 20, 0), kOrbsMinInflateBound);
  EXPECT_EQ(OrbsInflateBound(int64_t{16} << 20, 0), (int64_t{16} << 20) * kOrbsMaxInflateRatio);
  EXPECT_EQ(OrbsInflateBound(int64_t{16} << 20, int64_t{100} << 20), int64_t{50} << 20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.bytes.size(), size_t{1} << 20);
    try {
      UnpackOrbs(c.bytes, TDocument::kMinCompatibleVersion);
      ADD_FAILURE() << "unpacked";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    const std::string path = dir.File("bomb.orbs");
    {
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    TDocument doc;
    EXPECT_FALSE(doc.LoadFromOrbsFile(path));
    EXPECT_NE(doc.LoadFailure.find(c.reason), std::string::npos) << doc.LoadFailure;
  }
}

// A body of its stated size is all a document may hold: a stream whose stated size disagrees
// with what it inflates to (the body runs short, or goes on past it by a few bytes) is refused
// with a reason, both when the body is taken in one piece and when it is inflated in steps.
TEST(DocumentFile, AStatedSizeThatDisagreesWithTheStreamIsRefused) {
  TTempDir dir;
  TDocSetup good;
  FillHandBuilt(good);
  const std::vector<uint8_t> payload = Payload(SaveBytes(*good.doc, dir.File("valid.orbs")));
  const int64_t n = static_cast<int64_t>(payload.size());
  const auto withStated = [&](int64_t stated, size_t extra) {
    std::vector<uint8_t> raw(8);
    std::memcpy(raw.data(), &stated, 8);
    raw.insert(raw.end(), payload.begin(), payload.end());
    raw.insert(raw.end(), extra, uint8_t{0x5a});
    return Tagged(Deflate(raw));
  };
  const int64_t zeros = int64_t{4} << 20;  // packs far smaller than 1/16, so inflated in steps
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
    bool wholeDocument;
  } cases[] = {
      {"body 8 bytes short", withStated(n + 8, 0), "Stream read error", true},
      {"body 1 byte short", withStated(n + 1, 0), "Stream read error", true},
      {"stream 8 bytes past the body", withStated(n - 8, 0), "more than the", true},
      {"stream 1 byte past the body", withStated(n, 1), "more than the", true},
      {"stepped: stream 8 bytes past the body", zt_test::OrbsBombFile(16 + zeros, 1.5, zeros + 8), "more than the", false},
      {"stepped: body 8 bytes short", zt_test::OrbsBombFile(16 + zeros + 8, 1.5, zeros), "Stream read error", false},
  };
  ASSERT_EQ(UnpackOrbs(withStated(n, 0))->Bytes(), payload);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      UnpackOrbs(c.bytes, TDocument::kMinCompatibleVersion);
      ADD_FAILURE() << "unpacked";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    if (!c.wholeDocument) continue;
    const std::string path = dir.File("disagrees.orbs");
    {
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    TDocument doc;
    EXPECT_FALSE(doc.LoadFromOrbsFile(path));
    EXPECT_NE(doc.LoadFailure.find(c.reason), std::string::npos) << doc.LoadFailure;
  }
}
