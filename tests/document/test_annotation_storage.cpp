// Stored forms of the annotation lists: fixtures written from the layout tables by
// tools/gen_annotation_fixtures.py read and write back byte for byte, older picture layouts,
// version checks, deleted objects not stored, calculation indexes among those not deleted,
// connectors and electrons on renumbered level bars, objects a reader drops, undo replay by
// identity, and damaged or hostile blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "doc_test_util.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// Payload bytes of a blob (without the two version doubles).
std::vector<uint8_t> Payload(const std::vector<uint8_t>& blob) { return {blob.begin() + 16, blob.end()}; }

// A document with calculations of 3, 4 and 5 orbitals and their bars.
struct TStoreScene {
  TFixedAxes axes;
  TDocument doc{&axes};
  TMoUnit* a = nullptr;
  TMoUnit* b = nullptr;
  TMoUnit* c = nullptr;
  // a spans 100..300 with 3 orbitals from -14 eV, b spans 400..600 with 4 from -13, and c spans
  // 700..900 with 5 from -12. Stored calculation and bar indexes below refer to this order.
  TStoreScene() {
    a = AddUnit(doc, 3, -14, 100, 300);
    b = AddUnit(doc, 4, -13, 400, 600);
    c = AddUnit(doc, 5, -12, 700, 900);
  }
};

// One name for reading any list type; it passes straight to ReadBlob.
template <class List>
void ReadList(List& list, const std::vector<uint8_t>& bytes) {
  ReadBlob(list, bytes);
}

}  // namespace

TEST(AnnotationStorage, MarksFixtureReadsAndWritesBackByteForByte) {
  TStoreScene s;
  s.a->SetDeleted(true);  // the mark's calculation index 1 is the second calculation not deleted
  const auto bytes = ReadFile(DataPath("momarks_1_4.bin"));
  ASSERT_FALSE(bytes.empty());
  // The stored calculation index is resolved against the document at read time, so a must be
  // deleted before this call.
  ReadList(*s.doc.MoMarks, bytes);
  ASSERT_EQ(s.doc.MoMarks->Count(), 2);
  TMoMark* m = s.doc.MoMarks->Get(0);
  EXPECT_DOUBLE_EQ(m->FLeft, 400);
  EXPECT_DOUBLE_EQ(m->FCenterY, -10);
  EXPECT_EQ(m->Alignment, taCenter);
  EXPECT_DOUBLE_EQ(m->RotationAngle, 0.5);
  EXPECT_DOUBLE_EQ(m->PercentOfMoUnitParentWidth, 0.25);
  // Index 1 among b and c (a being deleted) is c, and the mark is also registered in c's
  // AttractedGraphicMoComponents.
  EXPECT_EQ(m->AttachedMoUnit(), s.c);
  EXPECT_GE(s.c->AttractedGraphicMoComponents()->IndexOf(m), 0);
  EXPECT_NE(std::string(m->TextData.Bytes().begin(), m->TextData.Bytes().end()).find("HOMO"), std::string::npos);
  // The second mark is stored hidden and attached to no calculation.
  EXPECT_FALSE(s.doc.MoMarks->Get(1)->OwnVisible());
  EXPECT_EQ(s.doc.MoMarks->Get(1)->AttachedMoUnit(), nullptr);
  // Written back, the list must equal the fixture byte for byte, version header included.
  EXPECT_EQ(Blob(*s.doc.MoMarks), bytes);
}

TEST(AnnotationStorage, SpectrumMarksFixtureRoundTrips) {
  TFixedAxes axes, spectr;
  TDocument doc(&axes, &spectr);
  const auto bytes = ReadFile(DataPath("spectrmarks_1_2.bin"));
  ReadList(*doc.SpectrMarks, bytes);
  ASSERT_EQ(doc.SpectrMarks->Count(), 1);
  TSpectrMark* m = doc.SpectrMarks->Get(0);
  EXPECT_DOUBLE_EQ(m->FMiddleX, 3.0);
  EXPECT_DOUBLE_EQ(m->FCenterY, 0.5);
  EXPECT_EQ(m->Alignment, taRightJustify);
  EXPECT_DOUBLE_EQ(m->RotationAngle, -0.25);
  // The version read from the file is kept on the mark and used when writing, so the round trip
  // below holds.
  EXPECT_DOUBLE_EQ(m->Version(), 1.2);
  EXPECT_EQ(Blob(*doc.SpectrMarks), bytes);
}

TEST(AnnotationStorage, ConnectorFixtureJoinsBarAndMark) {
  TFixedAxes axes;
  TDocument doc(&axes);
  // Eight bars; the connector's first end names bar 5 of this calculation.
  AddUnit(doc, 8, -15, 100, 300);
  // The mark must exist before the read, since the second end resolves to MoMarks entry 0.
  NewMark(doc, 40, 20, 400, -10);
  const auto bytes = ReadFile(DataPath("moconnectors_1_4.bin"));
  ReadList(*doc.MoConnectors, bytes);
  ASSERT_EQ(doc.MoConnectors->Count(), 1);
  TMoConnector* c = doc.MoConnectors->Get(0);
  EXPECT_EQ(c->FirstGrMoComp(), doc.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(5));
  EXPECT_EQ(c->SecondGrMoComp(), doc.MoMarks->Get(0));
  EXPECT_DOUBLE_EQ(c->PenSize, 1.0);
  EXPECT_EQ(c->Color, 0x000000FF);
  EXPECT_EQ(c->LineStyle, 1);
  EXPECT_EQ(c->ArrowStartStyle, 0);
  EXPECT_EQ(c->ArrowEndStyle, 1);
  EXPECT_EQ(Blob(*doc.MoConnectors), bytes);
}

TEST(AnnotationStorage, ConnectorWithAnUnresolvedEndLeavesAtTheNextUpdate) {
  TFixedAxes axes;
  TDocument doc(&axes);
  AddUnit(doc, 8, -15, 100, 300);  // no mark: the second end cannot be found
  ReadList(*doc.MoConnectors, ReadFile(DataPath("moconnectors_1_4.bin")));
  ASSERT_EQ(doc.MoConnectors->Count(), 1);
  // The read still keeps a connector whose end cannot be found, leaving that end null.
  EXPECT_EQ(doc.MoConnectors->Get(0)->SecondGrMoComp(), nullptr);
  // The next update removes it.
  doc.MoConnectors->UpdateMoConnectors();
  EXPECT_EQ(doc.MoConnectors->Count(), 0);
}

TEST(AnnotationStorage, ConnectorsWithKindsNoEditorMakesAreDropped) {
  TFixedAxes axes;
  TDocument doc(&axes);
  AddUnit(doc, 8, -15, 100, 300);
  // An electron sits on bar 0 during the read. Of the connectors in the fixture, only the one from
  // bar 1 to bar 2 is kept.
  auto e = TMoElectr::Create(&axes, doc.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(0), doc.WorkMo.get(),
                             doc.AllGraphicTools.get());
  doc.MoElectrs->Add(e);
  ReadList(*doc.MoConnectors, ReadFile(DataPath("moconnectors_bad_kinds.bin")));
  ASSERT_EQ(doc.MoConnectors->Count(), 1);
  TMoConnector* c = doc.MoConnectors->Get(0);
  // Its style fields are read as stored.
  EXPECT_EQ(c->Color, 0x00123456);
  EXPECT_DOUBLE_EQ(c->PenSize, 2.5);
  EXPECT_EQ(c->FirstGrMoComp(), doc.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(1));
  EXPECT_EQ(c->SecondGrMoComp(), doc.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(2));
}

TEST(AnnotationStorage, ElectronsOnMissingBarsAreDropped) {
  TFixedAxes axes;
  TDocument doc(&axes);
  // Six bars, numbered 0..5.
  AddUnit(doc, 6, -15, 100, 300);
  const auto clean = ReadFile(DataPath("moelectrs_1_4.bin"));
  {
    // A separate list, not the document's, so this read leaves the one below untouched.
    TMoElectrs list(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
    ReadList(list, clean);
    ASSERT_EQ(list.Count(), 2);
    // The clean fixture holds two electrons and writes back unchanged.
    EXPECT_EQ(Blob(list), clean);
  }
  // The missing-bar fixture names bars the six-bar calculation lacks. Those electrons are dropped,
  // leaving the two on bars 3 and 0, in that order.
  ReadList(*doc.MoElectrs, ReadFile(DataPath("moelectrs_missing_bar.bin")));
  ASSERT_EQ(doc.MoElectrs->Count(), 2);
  TMoSerieses* bars = doc.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries();
  EXPECT_EQ(doc.MoElectrs->Get(0)->ElectronType, 2);
  EXPECT_EQ(doc.MoElectrs->Get(0)->ParentMoSeries(), bars->Get(3));
  EXPECT_EQ(doc.MoElectrs->Get(1)->ElectronType, 1);
  EXPECT_EQ(doc.MoElectrs->Get(1)->ParentMoSeries(), bars->Get(0));
  // Written back: the two that were kept, unchanged.
  EXPECT_EQ(Blob(*doc.MoElectrs), clean);
}

TEST(AnnotationStorage, PictureFixturesAndOlderLayout) {
  TStoreScene s;
  // The picture bytes stored in the fixture must equal this file.
  const auto tga = ReadFile(DataPath("tga/type10_rgb24_120x80.tga"));
  const auto bytes = ReadFile(DataPath("moimages_1_16.bin"));
  ReadList(*s.doc.MoImages, bytes);
  ASSERT_EQ(s.doc.MoImages->Count(), 1);
  TMoImage* p = s.doc.MoImages->Get(0);
  EXPECT_EQ(p->Width(), 120);
  EXPECT_EQ(p->Height(), 80);
  // The scales are read as stored even though they do not change the drawn width.
  EXPECT_DOUBLE_EQ(p->FScaleX, 2.5);
  EXPECT_DOUBLE_EQ(p->FScaleY, 0.5);
  EXPECT_EQ(p->PictureBytes(), tga);
  EXPECT_EQ(p->ScreenRect().Right - p->ScreenRect().Left, 120);  // whatever the scales say
  EXPECT_EQ(Blob(*s.doc.MoImages), bytes);

  // A picture stored by the 1.1 layout (same fields), attached to the first calculation.
  TMoImages old(s.doc.WorkMo.get(), s.doc.AllGraphicTools.get(), &s.axes);
  const auto oldBytes = ReadFile(DataPath("moimages_1_1.bin"));
  ReadList(old, oldBytes);
  ASSERT_EQ(old.Count(), 1);
  // ReadVers keeps the layout version the item was read with.
  EXPECT_DOUBLE_EQ(old.Get(0)->ReadVers, 1.1);
  EXPECT_DOUBLE_EQ(old.Get(0)->RotationAngle, 0.75);
  // The stored calculation index resolves to a, the first calculation.
  EXPECT_EQ(old.Get(0)->AttachedMoUnit(), s.a);
  EXPECT_EQ(old.Get(0)->Width(), 120);
  // Written back as 1.16 with the same payload.
  const auto written = Blob(*old.Get(0));
  // To get the stored item, the stream is placed past the list header, 16 bytes of version doubles
  // plus the 4-byte count; ReadMemoryStream then reads the first item.
  TMemoryStream in(oldBytes);
  TIOStream sw(in);
  in.SetPosition(16 + 4);
  auto item = sw.ReadMemoryStream();
  // Payload strips each item's own 16-byte version header, so only the layout versions may differ.
  EXPECT_EQ(Payload(written), Payload(item->Bytes()));
  double v = 0;
  // The written item starts with its version double, expected to be 1.16.
  std::memcpy(&v, written.data(), 8);
  EXPECT_DOUBLE_EQ(v, 1.16);
}

TEST(AnnotationStorage, PictureVersionCheck) {
  TStoreScene s;
  TMoImages skipped(s.doc.WorkMo.get(), s.doc.AllGraphicTools.get(), &s.axes);
  // One fixture leaves the item in the list but empty: no size and no picture bytes.
  ReadList(skipped, ReadFile(DataPath("moimages_min_1_2.bin")));
  ASSERT_EQ(skipped.Count(), 1);
  EXPECT_EQ(skipped.Get(0)->Width(), 0);
  EXPECT_EQ(skipped.Get(0)->Height(), 0);
  EXPECT_TRUE(skipped.Get(0)->PictureBytes().empty());

  TMoImages read(s.doc.WorkMo.get(), s.doc.AllGraphicTools.get(), &s.axes);
  // The other is read in full, 120 pixels wide.
  ReadList(read, ReadFile(DataPath("moimages_min_1_10005.bin")));
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Get(0)->Width(), 120);
}

TEST(AnnotationStorage, DeletedObjectsAreNotStored) {
  TStoreScene s;
  auto m1 = NewMark(s.doc, 40, 20, 100, -10);
  auto m2 = NewMark(s.doc, 40, 20, 200, -10);
  m1->SetDeleted(true);
  const auto bytes = Blob(*s.doc.MoMarks);
  int32_t count = 0;
  // The list blob starts with two 8-byte version doubles, then the int32 item count at offset 16.
  // The deleted m1 is left out, so the count is 1.
  std::memcpy(&count, bytes.data() + 16, 4);
  EXPECT_EQ(count, 1);
  // A mark on a deleted calculation is deleted too.
  m2->AttachToMoUnit(s.b);
  s.b->SetDeleted(true);
  // Now both marks are deleted, so nothing is stored.
  std::memcpy(&count, Blob(*s.doc.MoMarks).data() + 16, 4);
  EXPECT_EQ(count, 0);
}

TEST(AnnotationStorage, BarsRenumberedAfterADeletedCalculation) {
  std::vector<uint8_t> calcs, marks, electrs, connectors;
  {
    TStoreScene s;
    // Left 750 lies within c's bars, 700..900.
    auto m = NewMark(s.doc, 40, 20, 750, -10);
    m->AttachToMoUnit(s.c);
    // The connector from c's bar 2 to the mark and the type-1 electron on c's bar 4 all refer to
    // the last calculation.
    auto c = TMoConnector::Create(s.c->ListOfMoSeries()->Get(2), m.get(), &s.axes, s.doc.WorkMo.get(),
                                  s.doc.AllGraphicTools.get());
    s.doc.MoConnectors->Add(c);
    auto e = TMoElectr::Create(&s.axes, s.c->ListOfMoSeries()->Get(4), s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
    e->ElectronType = 1;
    s.doc.MoElectrs->Add(e);
    // a is deleted before writing. Stored indexes count only calculations not deleted, so c is
    // written as index 1 and its bars are numbered without a's three.
    s.a->SetDeleted(true);
    calcs = Blob(*s.doc.WorkMo);
    marks = Blob(*s.doc.MoMarks);
    electrs = Blob(*s.doc.MoElectrs);
    connectors = Blob(*s.doc.MoConnectors);
  }
  TFixedAxes axes;
  TDocument doc(&axes);
  ReadBlob(*doc.WorkMo, calcs);
  TListOfMoUnit& units = *doc.WorkMo->ListOfMoUnit();
  // Only the two calculations not deleted are stored, so c comes back as index 1.
  ASSERT_EQ(units.Count(), 2);
  for (int i = 0; i < units.Count(); ++i) AddBars(*units.Get(i), &axes, 100, 300);  // bars rebuilt first
  // Annotations are read after the calculations and their bars. Marks come before connectors, so
  // the connector's mark end can resolve.
  ReadBlob(*doc.MoMarks, marks);
  ReadBlob(*doc.MoElectrs, electrs);
  ReadBlob(*doc.MoConnectors, connectors);
  TMoUnit* c = units.Get(1);
  ASSERT_EQ(c->MoList()->Count(), 5);
  ASSERT_EQ(doc.MoMarks->Count(), 1);
  EXPECT_EQ(doc.MoMarks->Get(0)->AttachedMoUnit(), c);
  ASSERT_EQ(doc.MoConnectors->Count(), 1);
  // Same bar and mark as before saving, found through the renumbered indexes.
  EXPECT_EQ(doc.MoConnectors->Get(0)->FirstGrMoComp(), c->ListOfMoSeries()->Get(2));
  EXPECT_EQ(doc.MoConnectors->Get(0)->SecondGrMoComp(), doc.MoMarks->Get(0));
  ASSERT_EQ(doc.MoElectrs->Count(), 1);
  EXPECT_EQ(doc.MoElectrs->Get(0)->ParentMoSeries(), c->ListOfMoSeries()->Get(4));
  EXPECT_EQ(doc.MoElectrs->Get(0)->ElectronType, 1);
}

TEST(AnnotationStorage, UndoReplaysReferencesByIdentity) {
  TStoreScene s;
  // Bar 1 of b and bar 2 of c.
  TMoSeries* barB = s.b->ListOfMoSeries()->Get(1);
  TMoSeries* barC = s.c->ListOfMoSeries()->Get(2);
  auto c = TMoConnector::Create(barB, barC, &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoConnectors->Add(c);
  auto e = TMoElectr::Create(&s.axes, barC, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoElectrs->Add(e);
  auto m = NewMark(s.doc, 40, 20, 750, -10);
  m->AttachToMoUnit(s.c);

  // Each BeginModify is taken before its change and each EndModify after it; the three actions
  // then go into the history as one undo step.
  auto group = std::make_unique<TUndoRedoActionGroup>();
  auto restyle = TURAModifyObj::BeginModify(c);
  auto retype = TURAModifyObj::BeginModify(e);
  auto move = TURAModifyObj::BeginModify(m);
  c->Color = 0x0000FF;
  c->PenSize = 3;
  e->ElectronType = 2;
  m->FLeft = 800;
  restyle->EndModify();
  retype->EndModify();
  move->EndModify();
  group->Items.Add(std::move(restyle));
  group->Items.Add(std::move(retype));
  group->Items.Add(std::move(move));
  s.doc.AddUndoRedoAction(std::move(group));

  // The first two calculations change places (not undoable): every running number moves.
  const int oldNumber = s.doc.WorkMo->GetAbsoluteNumFromMoSeriesND(barB);
  // Swapping a and b shifts every bar's running number, so barB's old number now names another
  // bar.
  s.doc.WorkMo->ListOfMoUnit()->Exchange(0, 1);
  EXPECT_NE(s.doc.WorkMo->GetMoSeriesFromAbsoluteNum(oldNumber), barB);  // replay by number would re-bind

  // Undo restores the earlier values on the same objects. The connector and electron keep their
  // bars, and the mark stays attached to c without a second registration.
  s.doc.Undo();
  EXPECT_EQ(c->FirstGrMoComp(), barB);
  EXPECT_EQ(c->SecondGrMoComp(), barC);
  EXPECT_EQ(c->Color, 0);
  EXPECT_DOUBLE_EQ(c->PenSize, 1.0);
  EXPECT_EQ(e->ParentMoSeries(), barC);
  EXPECT_EQ(e->ElectronType, 0);
  EXPECT_EQ(m->AttachedMoUnit(), s.c);
  EXPECT_EQ(s.c->AttractedGraphicMoComponents()->Count(), 1);
  EXPECT_DOUBLE_EQ(m->FLeft, 750);
  // Redo reapplies the changes, again without re-binding or registering the mark twice.
  s.doc.Redo();
  EXPECT_EQ(c->FirstGrMoComp(), barB);
  EXPECT_EQ(c->Color, 0x0000FF);
  EXPECT_EQ(e->ParentMoSeries(), barC);
  EXPECT_EQ(m->AttachedMoUnit(), s.c);
  EXPECT_EQ(s.c->AttractedGraphicMoComponents()->Count(), 1);
}

TEST(AnnotationStorage, HostileCountsAndNonFinitePositions) {
  TStoreScene s;
  // Count -5: nothing read.  Count 1000000 with one item: the item is kept, the list ends.
  auto mark = NewMark(s.doc, 40, 20, 100, -10, false);
  // Blob of a single mark, later used as the one item of a list.
  const auto item = Blob(*mark);
  // Builds a list blob by hand: two version doubles 1.4, the given count, then one item as an
  // int64 length followed by its bytes.
  auto listWith = [&](int32_t count) {
    TMemoryStream ms;
    TIOStream sw(ms);
    sw.Write(1.4);
    sw.Write(1.4);
    sw.Write(count);
    sw.WriteInt64(static_cast<int64_t>(item.size()));
    sw.WriteRaw(item.data(), static_cast<int64_t>(item.size()));
    return ms.Bytes();
  };
  TMoMarks neg(s.doc.WorkMo.get(), s.doc.AllGraphicTools.get(), &s.axes);
  // A negative count reads no items.
  ReadBlob(neg, listWith(-5));
  EXPECT_EQ(neg.Count(), 0);
  TMoMarks huge(s.doc.WorkMo.get(), s.doc.AllGraphicTools.get(), &s.axes);
  // The count claims a million items but the stream holds one; reading stops at the end of the
  // stream and keeps that one.
  ReadBlob(huge, listWith(1000000));
  EXPECT_EQ(huge.Count(), 1);

  // A huge RTF count: the mark keeps what came before it.
  std::vector<uint8_t> bad = item;
  // Offset 42 into the item: the 16 bytes of version doubles, two 8-byte fields, two 1-byte fields
  // and one more 8-byte field come before the RTF length.
  const size_t rtfCount = 16 + 8 + 8 + 1 + 1 + 8;
  const int64_t big = std::numeric_limits<int64_t>::max();
  // The length is overwritten with the largest int64.
  std::memcpy(bad.data() + rtfCount, &big, 8);
  auto m2 = NewMark(s.doc, 40, 20, 0, 0, false);
  ReadBlob(*m2, bad);
  // Fields read before the bad length stay set: FLeft is the item's 100, not the 0 the mark was
  // made with.
  EXPECT_DOUBLE_EQ(m2->FLeft, 100);

  // NaN and infinite positions and angles are kept, never drawn, hit or selected.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double left, center, angle;
  } cases[] = {{nan, -10, 0}, {400, nan, 0}, {400, -10, nan}, {inf, -10, 0}, {400, -inf, 0}, {400, -10, inf}};
  // Each case puts one non-finite value in Left, CenterY or the angle, with the other two as in
  // the hit tests.
  for (const auto& c : cases) {
    auto m = NewMark(s.doc, 40, 20, c.left, c.center);
    m->RotationAngle = c.angle;
    EXPECT_FALSE(m->IsCanBeDrawn());
    // (280, 350) is where a finite mark at 400, -10 would be hit, and x 60 is sx(0).
    EXPECT_EQ(s.doc.AllGraphicTools->GetMoComponentUnderMouse(280, 350), nullptr);
    EXPECT_EQ(s.doc.AllGraphicTools->GetMoComponentUnderMouse(60, 350), nullptr);
    s.doc.AllGraphicTools->SelAllGraphicToolsInRect(TRect{-100000, -100000, 100000, 100000}, true);
    EXPECT_TRUE(s.doc.AllGraphicTools->SelectedToolComponents.IsEmpty());
    (void)s.doc.MoMarks->GetMinVisibleLeft();
    (void)s.doc.MoMarks->GetMaxVisibleTop();
    // Reading a blob that holds the non-finite values keeps them unchanged, so writing it again
    // gives the same bytes.
    auto again = NewMark(s.doc, 1, 1, 0, 0, false);
    ReadBlob(*again, Blob(*m));
    EXPECT_EQ(Blob(*again), Blob(*m));  // kept as read
    // Removed so the next case starts without this mark in the list.
    s.doc.MoMarks->Remove(m.get());
  }
  // A picture with a NaN Left is not drawable, and nothing is hit at x 60 on its row, y 390.
  auto pic = NewImage(s.doc, 20, 20, nan, -12);
  EXPECT_FALSE(pic->IsCanBeDrawn());
  EXPECT_EQ(s.doc.AllGraphicTools->GetMoComponentUnderMouse(60, 390), nullptr);
}

TEST(AnnotationStorage, DamagedFixturesNeverCrash) {
  const char* names[] = {"momarks_1_4.bin",    "spectrmarks_1_2.bin", "moconnectors_1_4.bin", "moconnectors_bad_kinds.bin",
                         "moelectrs_missing_bar.bin", "moimages_1_16.bin"};
  // Fixed seed, so every run tries the same variants.
  std::mt19937 rng(33);
  for (const char* name : names) {
    const auto bytes = ReadFile(DataPath(name));
    ASSERT_FALSE(bytes.empty()) << name;
    std::vector<std::vector<uint8_t>> variants;
    // Truncations: every prefix length, or every 97th length for fixtures over 2000 bytes.
    const size_t step = bytes.size() > 2000 ? 97 : 1;
    for (size_t n = 0; n < bytes.size(); n += step) variants.emplace_back(bytes.begin(), bytes.begin() + n);
    for (int k = 0; k < 150; ++k) {
      auto v = bytes;
      const int flips = 1 + static_cast<int>(rng() % 4);
      // 150 more variants, each with one to four random bytes changed past the 16-byte version
      // header.
      for (int f = 0; f < flips; ++f) v[16 + rng() % (v.size() - 16)] = static_cast<uint8_t>(rng());
      variants.push_back(std::move(v));
    }
    for (const auto& v : variants) {
      // A fresh document for each variant, with an eight-bar calculation and a mark for references
      // to resolve against.
      TFixedAxes axes, spectr;
      TDocument doc(&axes, &spectr);
      AddUnit(doc, 8, -15, 100, 300);
      NewMark(doc, 40, 20, 400, -10);
      TSavingObj* target = nullptr;
      const std::string n(name);
      // The target list is chosen by file name prefix, and each name in the array matches one
      // prefix.
      if (n.rfind("momarks", 0) == 0) target = doc.MoMarks.get();
      if (n.rfind("spectr", 0) == 0) target = doc.SpectrMarks.get();
      if (n.rfind("moconn", 0) == 0) target = doc.MoConnectors.get();
      if (n.rfind("moelec", 0) == 0) target = doc.MoElectrs.get();
      if (n.rfind("moimag", 0) == 0) target = doc.MoImages.get();
      ReadBlob(*target, v);
      // After the read, the connector update, hit tests over a grid on both tool sets, a band
      // selection, extent queries and a write-back must all complete.
      doc.MoConnectors->UpdateMoConnectors();
      for (int x = 0; x < 600; x += 37)
        for (int y = 100; y < 600; y += 41) {
          (void)doc.AllGraphicTools->GetMoComponentUnderMouse(x, y);
          (void)doc.AllSpectrGraphicTools->GetMoComponentUnderMouse(x, y);
        }
      doc.AllGraphicTools->SelAllGraphicToolsInRect(TRect{0, 0, 600, 600}, true);
      (void)doc.AllGraphicTools->SelectedToolComponents.GetMoMarksRect();
      (void)doc.MoMarks->GetMaxVisibleRight();
      (void)doc.MoMarks->GetMinVisibleBottom();
      (void)Blob(*target);
    }
  }
}
