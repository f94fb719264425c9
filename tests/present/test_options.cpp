/*
 * Tests the stored option tree of a document. Each object writes its version and minimum
 * compatible version as two doubles, then its fields, and nests each child as a length-prefixed
 * block; Blob builds such blocks by hand to imitate older layouts. A reader takes only the fields
 * its stored version carries and keeps defaults for the rest. A child whose minimum is too new, or
 * that is cut short, keeps its defaults, and the parent goes on reading after the block. Default
 * colours are random, so tests seed SetRandomSeed before building.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/random.h"
#include "present/documentoptions.h"
#include "present/energyaxistitle.h"
#include "present/spectrumoptions.h"

using namespace zt;

namespace {

// Returns the lowercase hex of the first n bytes, stopping early if the stream is shorter.
std::string Hex(const TMemoryStream& ms, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n && i < ms.Bytes().size(); ++i) {
    s += digits[ms.Bytes()[i] >> 4];
    s += digits[ms.Bytes()[i] & 15];
  }
  return s;
}

// Writes a blob by hand, as an older program would have.
struct Blob {
  TMemoryStream ms;
  TIOStream sw{ms};
  // This is the header of every stored object: the version, then the lowest version that can read
  // it.
  Blob(double version, double minCompatable) {
    sw.Write(version);
    sw.Write(minCompatable);
  }
  // Nests a child as its 64-bit byte count followed by its bytes, the same framing that ReadChild
  // reads further down.
  void Child(const TMemoryStream& child) {
    sw.WriteInt64(child.Size());
    sw.WriteRaw(child.Memory(), child.Size());
  }
};

// Seeding first makes the random default colours, and so the stored bytes, repeatable.
std::unique_ptr<TDocumentOptions> NewDocumentOptions(uint64_t seed = 1) {
  SetRandomSeed(seed);
  return NewObj<TDocumentOptions>();
}

}  // namespace

TEST(DocumentOptions, NewDocumentBlobStartsWithTheFixedBytes) {
  auto opt = NewDocumentOptions();
  auto ms = opt->GetInStream();
  // The expected bytes cover the start of the blob, so any change in the order, type or default
  // value of those leading fields shows up here.
  EXPECT_EQ(Hex(*ms, 77),
            "666666666666f63f666666666666f63f0100000031000000000000009a9999999999f93f9a9999999999f93f000000000400"
            "000004000000010000000400000001080000000000000000000000");
}

// Each part is checked right after NewObj has built the whole tree.
TEST(DocumentOptions, VersionsOfEveryPartOnceBuilt) {
  auto o = NewDocumentOptions();
  struct Row {
    const TSavingObj* obj;
    double v, m;
  };
  const Row rows[] = {
      {o.get(), 1.4, 1.4},
      {o->GeneralOptions.get(), 1.6, 1.6},
      {o->TitleFootOptions.get(), 1.4, 1.4},
      {o->TitleFootOptions->Title.get(), 1.4, 1.4},
      {o->MoOptions.get(), 1.5, 1.4},
      {o->MoOptions->ElectronOptions.get(), 1.6, 1.6},
      {o->PanelOptions.get(), 1.4, 1.4},
      {o->AxisOptions.get(), 1.6, 1.4},
      {o->DocumentProperties.get(), 1.4, 1.4},
      {o->SpectrumDiagramOption.get(), 1.8, 1.4},
      {o->SpectrumDiagramOption->SpectrLegend.get(), 1.4, 1.4},
      {o->DensityOptions.get(), 1.7, 1.5},
      {o->DensityOptions->AtomsOptions.get(), 1.7, 1.5},
      {o->DensityOptions->DensityPanelOptionsOneD.get(), 1.4, 1.4},
      {o->DensityOptions->OneDLineTyp.get(), 1.4, 1.4},
  };
  for (const Row& r : rows) {
    // typeid names the failing part in the message.
    EXPECT_EQ(r.obj->Version(), r.v) << typeid(*r.obj).name();
    EXPECT_EQ(r.obj->MinCompatableVersion(), r.m) << typeid(*r.obj).name();
  }
  auto bw = NewObj<TDensityOptionsForDeformationPublicationBW>();
  EXPECT_EQ(bw->Version(), 1.7);
  EXPECT_EQ(bw->MinCompatableVersion(), 1.5);
  // A later Init (a reset to the defaults) keeps the versions that carry the isolines font.
  o->DensityOptions->Init();
  EXPECT_EQ(o->DensityOptions->Version(), 1.7);
}

TEST(DocumentOptions, Defaults) {
  auto o = NewDocumentOptions();
  EXPECT_EQ(o->MOsEnergyUnit, 1);
  EXPECT_TRUE(o->Preview);
  EXPECT_EQ(o->MoOptions->OccOrbsColor, 0x007AE988);
  EXPECT_EQ(o->MoOptions->VirtOrbsColor, 0x00FF00FF);
  EXPECT_EQ(o->MoOptions->MOAppearence, 1);
  EXPECT_EQ(o->MoOptions->Accuracy, 0.05);
  EXPECT_EQ(o->MoOptions->Width, 1);
  EXPECT_EQ(o->PanelOptions->ClearColor, 0x00FFFFFF);
  EXPECT_EQ(o->PanelOptions->GradientStartColor, 0x0000FFFF);
  EXPECT_EQ(o->PanelOptions->GradientEndColor, 0x000000FF);
  EXPECT_EQ(o->PanelOptions->SumDistanceBetweenMoUnits, 0.5);
  EXPECT_EQ(o->AxisOptions->TitleText, "Energy (eV)");
  EXPECT_EQ(o->AxisOptions->TitleAngle, 90);
  EXPECT_EQ(o->AxisOptions->TitleFont.Name, "Times New Roman");
  EXPECT_EQ(o->AxisOptions->TitleFont.Size(), 13);
  EXPECT_EQ(o->AxisOptions->LabelsFont.Size(), 11);
  EXPECT_EQ(o->AxisOptions->TickColor, 0x00808080);
  const TChrtText& t = *o->TitleFootOptions->Title;
  EXPECT_EQ(t.Font.Name, "Arial");
  EXPECT_EQ(t.Font.Size(), 13);
  EXPECT_EQ(t.Font.Color, 0x00800000);
  EXPECT_EQ(t.Alignment, taCenter);
  EXPECT_EQ(t.Text(), "Molecular orbitals");
  EXPECT_TRUE(t.DoNotUseBackColor);
  const auto& s = *o->SpectrumDiagramOption;
  EXPECT_EQ(s.LeftAxis->TitleText, "Oscillator strength");
  EXPECT_EQ(s.BottomAxis->TitleText, "Energy, eV");  // the default unit is eV
  EXPECT_EQ(s.RightAxis->TitleText, "Experiment");
  EXPECT_EQ(s.Height, 220);
  EXPECT_EQ(s.Width, 600);
  const auto& d = *o->DensityOptions;
  EXPECT_EQ(d.OneDLineTyp->PenColor, 0x00FF0000);
  EXPECT_EQ(d.LeftAxisOneD->TitleText, "Function value");
  EXPECT_EQ(d.LeftAxisTwoD->TitleText, "y, Angs");
  EXPECT_EQ(d.BottomAxisOneD->TitleText, "r, Angs");
  EXPECT_EQ(d.BottomAxisTwoD->TitleText, "x, Angs");
  EXPECT_EQ(d.BottomAxisTwoD->TitleFont.Name, "Arial");
  EXPECT_EQ(d.BottomAxisTwoD->TitleFont.Size(), 14);
  EXPECT_EQ(d.BottomAxisTwoD->LabelsFont, DefaultFont());
  EXPECT_EQ(d.StartValColor, 0x00FF0000);
  EXPECT_EQ(d.MidValColor, 0x0080FF80);
  EXPECT_EQ(d.EndValColor, 0x000000FF);
  EXPECT_EQ(d.IsolinesFont.Name, "Arial");
  EXPECT_EQ(d.IsolinesFont.Size(), 8);
  EXPECT_EQ(d.AtomsOptions->AtomsColor2, 0x00D9ECD9);
  EXPECT_EQ(d.AtomsOptions->Font.Size(), 6);
  EXPECT_EQ(d.AtomsOptions->Font.Name, "DejaVu Sans");
  EXPECT_EQ(DefaultFont().Name, "DejaVu Sans");
  EXPECT_EQ(DefaultFont().Size(), 9);
  EXPECT_EQ(DefaultFont().Charset, 1);
  EXPECT_EQ(DefaultFont().Pitch, 0);
  EXPECT_EQ(DefaultFont().Color, 0);
}

TEST(DocumentOptions, RoundTripIsByteExactAndReproducible) {
  auto a = NewDocumentOptions(42);
  auto b = NewDocumentOptions(42);
  auto msA = a->GetInStream();
  // The same seed gives the same random colours, so two new documents are equal byte for byte.
  EXPECT_EQ(msA->Bytes(), b->GetInStream()->Bytes());  // same seed, same document

  // Change something in every part, write, read into fresh defaults, write again.
  a->MOsEnergyUnit = 3;
  // UTF-8 text must survive the round trip as raw bytes.
  a->GeneralOptions->Name = "Caf\xC3\xA9";
  a->GeneralOptions->Widt = 640;
  a->TitleFootOptions->KindOfChartText = 1;
  a->TitleFootOptions->Foot->SetText("line one\r\nline two");
  a->MoOptions->ElectronOptions->UpColor = 0x00123456;
  a->PanelOptions->UseBorder = true;
  a->AxisOptions->TickMinorColor = 0x00ABCDEF;
  a->Preview = false;
  a->DocumentProperties->Comments = "none";
  a->SpectrumDiagramOption->ReplaceMONumByName = false;
  a->SpectrumDiagramOption->BottomAxis->Inverted = true;
  a->DensityOptions->AtomsOptions->CleanAroundAtomsRadius = 0.75;
  a->DensityOptions->UpperColorEmpty = true;
  const auto bytes = a->GetInStream()->Bytes();

  // A different seed gives different random defaults, so byte equality after reading shows that
  // every field came from the stream.
  auto c = NewDocumentOptions(99);
  TMemoryStream in{std::vector<uint8_t>(bytes)};
  c->GetFromStream(in);
  EXPECT_EQ(c->GetInStream()->Bytes(), bytes);
  // The CRLF text set on Foot is split into lines on reading; KindOfChartText 1 makes Foot the
  // active text.
  EXPECT_EQ(c->TitleFootOptions->ActiveChartText()->TextO, (std::vector<std::string>{"line one", "line two"}));
  EXPECT_EQ(c->GeneralOptions->Name, "Caf\xC3\xA9");
  EXPECT_FALSE(c->Preview);
  EXPECT_TRUE(c->SpectrumDiagramOption->BottomAxis->Inverted);
}

TEST(DocumentOptions, CopyIsIndependentAndUndoMementoRestores) {
  auto a = NewDocumentOptions();
  a->AxisOptions->TitleText = "E";
  // GetCopy is deep: changing the nested objects of the copy below leaves a untouched.
  auto copy = a->GetCopy();
  EXPECT_EQ(copy->AxisOptions->TitleText, "E");
  EXPECT_EQ(copy->GetInStream()->Bytes(), a->GetInStream()->Bytes());
  copy->AxisOptions->TitleText = "changed";
  copy->DensityOptions->OneDLineTyp->Width = 3;
  EXPECT_EQ(a->AxisOptions->TitleText, "E");
  EXPECT_EQ(a->DensityOptions->OneDLineTyp->Width, 1);

  TMemoryStream memento;
  // The memento is taken before the changes, and loading it restores every field they touch.
  a->SaveToURStream(memento);
  const auto before = a->GetInStream()->Bytes();
  a->MOsEnergyUnit = 0;
  a->MoOptions->Width = 5;
  a->LoadFromURStream(memento);
  EXPECT_EQ(a->GetInStream()->Bytes(), before);
}

TEST(AxisOptions, OlderLayoutsKeepTheDefaultsOfNewerFields) {
  auto axis = NewObj<TAxisOptions>();
  Blob b(1.4, 1.4);
  // The 1.4 axis layout is: title, angle, title font, labels font, colour, Inverted, Visible.
  b.sw.Write(std::string("Old"));
  b.sw.Write(int32_t(45));
  b.sw.Write(MakeFont("Courier New", 10));
  b.sw.Write(MakeFont("Courier New", 8));
  b.sw.WriteCol(0x00010203);
  b.sw.Write(true);   // Inverted
  b.sw.Write(false);  // Visible
  b.sw.Write(true);   // would be ShowAllLabels in 1.5: not read from 1.4
  axis->GetFromStream(b.ms);
  EXPECT_EQ(axis->TitleText, "Old");
  EXPECT_EQ(axis->TitleAngle, 45);
  EXPECT_EQ(axis->TitleFont.Name, "Courier New");
  EXPECT_EQ(axis->LabelsFont.Size(), 8);
  EXPECT_EQ(axis->Color, 0x00010203);
  EXPECT_TRUE(axis->Inverted);
  EXPECT_FALSE(axis->Visible);
  // ShowAllLabels stays false even though a true follows, and the fields of later layouts keep
  // their defaults.
  EXPECT_FALSE(axis->ShowAllLabels);
  EXPECT_EQ(axis->TickLength, 4);
  EXPECT_EQ(axis->TickColor, 0x00808080);

  auto axis15 = NewObj<TAxisOptions>();
  Blob c(1.5, 1.4);
  c.sw.Write(std::string("Mid"));
  c.sw.Write(int32_t(0));
  c.sw.Write(DefaultFont());
  c.sw.Write(DefaultFont());
  c.sw.WriteCol(0);
  c.sw.Write(false);
  c.sw.Write(true);
  c.sw.Write(true);      // ShowAllLabels
  // Reading as 1.5 takes ShowAllLabels but leaves this integer unread, so AxisWidth stays 1.
  c.sw.Write(int32_t(9));  // would be AxisWidth in 1.6
  axis15->GetFromStream(c.ms);
  EXPECT_TRUE(axis15->ShowAllLabels);
  EXPECT_EQ(axis15->AxisWidth, 1);
}

TEST(MoOptions, Version14BlockHasNoElectronBlock) {
  auto mo = NewObj<TMoOptions>();
  Blob b(1.4, 1.4);
  // The 1.4 MO layout is: two colours, an integer, a flag, a double and the width, with no
  // electron block.
  b.sw.WriteCol(0x00000011);
  b.sw.WriteCol(0x00000022);
  b.sw.Write(int32_t(0));
  b.sw.Write(true);
  b.sw.Write(0.1);
  b.sw.Write(int32_t(3));
  // Bytes that look like an electron block must not be consumed from a 1.4 layout.
  auto el = NewObj<TElectronOptions>();
  el->Style = 1;
  b.Child(*el->GetInStream());
  mo->GetFromStream(b.ms);
  EXPECT_EQ(mo->OccOrbsColor, 0x11);
  EXPECT_EQ(mo->Width, 3);
  // Style keeps its default 0 because a 1.4 reader never looks at the appended block.
  EXPECT_EQ(mo->ElectronOptions->Style, 0);

  auto mo15 = NewObj<TMoOptions>();
  // Once it is rewritten as 1.5, the electron block is written and read back.
  mo->SetVersion(1.5);
  mo->ElectronOptions->Style = 1;
  // GetFromStreamAndFreeStream reads a whole stream made by GetInStream, from its start.
  mo15->GetFromStreamAndFreeStream(mo->GetInStream());
  EXPECT_EQ(mo15->ElectronOptions->Style, 1);
}

// The energy axis title names the quantity of its unit; the titles earlier versions gave every unit
// ("Wavelength, eV") still count as the program's own, so that they follow the unit, and a stored
// one reads and writes back unchanged.
TEST(SpectrumOptions, EnergyAxisTitleFollowsTheUnitAndStoredTitlesStay) {
  const struct {
    int unit;
    const char* title;
  } rows[] = {{0, "Wavelength, nm"}, {1, "Energy, eV"}, {2, "Wavenumber, cm-1"}, {3, "Energy, a.u."},
              {-1, "Wavelength, nm"}, {7, "Wavelength, nm"}};
  for (const auto& r : rows) {
    EXPECT_STREQ(EnergyAxisDefaultTitle(r.unit), r.title) << r.unit;
    EXPECT_TRUE(IsEnergyAxisDefaultTitle(r.title));
  }
  for (const char* earlier : {"Wavelength, eV", "Wavelength, cm-1", "Wavelength, a.u."})
    EXPECT_TRUE(IsEnergyAxisDefaultTitle(earlier)) << earlier;
  // The match is exact: an empty title, a trailing space or a lowercase letter makes it a typed
  // title.
  for (const char* typed : {"", "My energy", "Energy, eV ", "energy, eV", "Wavelength"})
    EXPECT_FALSE(IsEnergyAxisDefaultTitle(typed)) << typed;

  // A document stored with an earlier default keeps it, byte for byte.
  auto stored = NewObj<TSpectrumDiagramOptions>();
  stored->BottomAxis->TitleText = "Wavelength, eV";
  const auto bytes = stored->GetInStream()->Bytes();
  auto loaded = NewObj<TSpectrumDiagramOptions>();
  TMemoryStream in{std::vector<uint8_t>(bytes)};
  loaded->GetFromStream(in);
  // Loading does not replace a stored default with the title of the current unit.
  EXPECT_EQ(loaded->BottomAxis->TitleText, "Wavelength, eV");
  EXPECT_EQ(loaded->GetInStream()->Bytes(), bytes);
}

TEST(SpectrumOptions, Version14LayoutReadsWithDefaults) {
  auto src = NewObj<TSpectrumDiagramOptions>();
  src->MinWaveLeng = 1.5;
  src->SpectrEnergyUnit = 0;
  src->AutoSize = false;
  src->EnergyAxisIncrementNM = 7;
  src->EnergyAxisAutoIncrementAU = false;
  src->ContributionView = 2;
  src->ReplaceMONumByName = false;
  src->LeftAxis->TitleText = "L";
  src->BottomAxis->TitleText = "B";
  src->RightAxis->TitleText = "R";

  // The whole current layout, stamped as 1.4: the newer fields are present but must not be read.
  src->SetVersion(1.4);
  auto dst = NewObj<TSpectrumDiagramOptions>();
  dst->GetFromStreamAndFreeStream(src->GetInStream());
  EXPECT_EQ(dst->MinWaveLeng, 1.5);
  EXPECT_EQ(dst->SpectrEnergyUnit, 0);
  EXPECT_EQ(dst->LeftAxis->TitleText, "L");
  EXPECT_EQ(dst->BottomAxis->TitleText, "B");
  EXPECT_EQ(dst->RightAxis->TitleText, "R");
  // These fields keep their constructor defaults because a 1.4 reader does not read them, although
  // their bytes are in the stream.
  EXPECT_TRUE(dst->AutoSize);
  EXPECT_TRUE(dst->EnergyAxisAutoIncrementAU);
  EXPECT_EQ(dst->EnergyAxisIncrementNM, 50);
  EXPECT_EQ(dst->EnergyAxisIncrementEV, 0.5);
  EXPECT_EQ(dst->EnergyAxisIncrementCM, 2000);
  EXPECT_EQ(dst->EnergyAxisIncrementAU, 0.05);
  EXPECT_EQ(dst->ContributionView, 0);
  EXPECT_TRUE(dst->ReplaceMONumByName);

  // Each later layout brings its own fields.
  struct Row {
    double v;
    bool autoSize;
    double incNM;
    int contribution;
    bool replace;
  };
  // AutoSize is read from 1.5 on, the NM increment from 1.6, ContributionView from 1.7 and
  // ReplaceMONumByName from 1.8.
  const Row rows[] = {{1.5, false, 50, 0, true}, {1.6, false, 7, 0, true}, {1.7, false, 7, 2, true}, {1.8, false, 7, 2, false}};
  for (const Row& r : rows) {
    src->SetVersion(r.v);
    auto d = NewObj<TSpectrumDiagramOptions>();
    d->GetFromStreamAndFreeStream(src->GetInStream());
    EXPECT_EQ(d->AutoSize, r.autoSize) << r.v;
    EXPECT_EQ(d->EnergyAxisIncrementNM, r.incNM) << r.v;
    EXPECT_EQ(d->ContributionView, r.contribution) << r.v;
    EXPECT_EQ(d->ReplaceMONumByName, r.replace) << r.v;
  }
}

TEST(DensityOptions, AtomsBlockVersionRules) {
  auto src = NewObj<TDensityAtomsOptions>();
  src->HideAtomsIndividualColors = true;
  src->HideBonds = true;
  src->ShowSymbols = false;
  src->CleanAroundAtoms = true;

  // Older layouts did not write the newer fields; build them by hand.
  auto blob = [&](double v) {
    // These are the fields that every layout has, in stored order.
    auto b = std::make_unique<Blob>(v, 1.4);
    b->sw.WriteCol(src->AtomsColor1);
    b->sw.WriteCol(src->AtomsColor2);
    b->sw.Write(src->MidRadius);
    b->sw.Write(src->MaxRadius);
    b->sw.Write(src->EqualWidth);
    b->sw.Write(src->Font);
    b->sw.Write(src->Style);
    b->sw.Write(src->HideSphere);
    // The two flags read back as HideAtomsIndividualColors and HideBonds are written only where
    // the reader should take them. For the other versions the test appends them itself, to show
    // that they are left alone.
    if (v > 1.495) {
      b->sw.Write(true);
      b->sw.Write(true);
    }
    return b;
  };
  auto a15 = NewObj<TDensityAtomsOptions>();
  a15->GetFromStream(blob(1.5)->ms);
  EXPECT_TRUE(a15->HideAtomsIndividualColors);
  EXPECT_TRUE(a15->HideBonds);
  // ShowSymbols is not in this blob, so its default of true remains.
  EXPECT_TRUE(a15->ShowSymbols);  // from 1.6 only

  auto b14 = blob(1.4);
  b14->sw.Write(true);  // bytes that a 1.4 reader must leave alone
  b14->sw.Write(true);
  auto a14 = NewObj<TDensityAtomsOptions>();
  a14->GetFromStream(b14->ms);
  EXPECT_FALSE(a14->HideAtomsIndividualColors);
  EXPECT_FALSE(a14->HideBonds);

  // 1.496 is read although it is within the usual tolerance below 1.5; 1.495 is not.
  auto a1496 = NewObj<TDensityAtomsOptions>();
  a1496->GetFromStream(blob(1.496)->ms);
  EXPECT_TRUE(a1496->HideBonds);
  auto b1495 = blob(1.495);
  b1495->sw.Write(true);
  b1495->sw.Write(true);
  auto a1495 = NewObj<TDensityAtomsOptions>();
  a1495->GetFromStream(b1495->ms);
  EXPECT_FALSE(a1495->HideBonds);

  auto full = NewObj<TDensityAtomsOptions>();
  // The full current layout also carries ShowSymbols and CleanAroundAtoms.
  full->GetFromStreamAndFreeStream(src->GetInStream());
  EXPECT_FALSE(full->ShowSymbols);
  EXPECT_TRUE(full->CleanAroundAtoms);
}

TEST(DensityOptions, IsolinesFontSurvivesSaveAndLoad) {
  SetRandomSeed(5);
  auto doc = NewObj<TDocumentOptions>();
  doc->DensityOptions->IsolinesFont = MakeFont("Liberation Serif", 12, 0x000000FF);
  // The style bits are checked too, through the whole-font comparison below.
  doc->DensityOptions->IsolinesFont.Style = fsBold | fsItalic;
  doc->DensityOptions->TwoDTransparency = 30;
  doc->DensityOptions->LowerstColorEmpty = true;
  auto back = NewObj<TDocumentOptions>();
  back->GetFromStreamAndFreeStream(doc->GetInStream());
  EXPECT_EQ(back->DensityOptions->IsolinesFont, doc->DensityOptions->IsolinesFont);
  EXPECT_EQ(back->DensityOptions->TwoDTransparency, 30);
  EXPECT_TRUE(back->DensityOptions->LowerstColorEmpty);
}

TEST(DensityOptions, OlderLayoutsKeepDefaults) {
  auto src = NewObj<TDensityOptions>();
  src->TwoDTransparency = 50;
  src->UpperColor = 0x00ABCDEF;
  src->IsolinesFont = MakeFont("Courier New", 20);
  src->Style = 3;
  struct Row {
    double v;
    int transparency;
    TColor upper;
    int fontSize;
  };
  // TwoDTransparency is read from 1.5 on, UpperColor from 1.6 and IsolinesFont from 1.7; Style is
  // read at every version.
  const Row rows[] = {{1.5, 50, 0, 8}, {1.6, 50, 0x00ABCDEF, 8}, {1.7, 50, 0x00ABCDEF, 20}};
  for (const Row& r : rows) {
    src->SetVersion(r.v);
    auto d = NewObj<TDensityOptions>();
    d->GetFromStreamAndFreeStream(src->GetInStream());
    EXPECT_EQ(d->Style, 3) << r.v;
    EXPECT_EQ(d->TwoDTransparency, r.transparency) << r.v;
    EXPECT_EQ(d->UpperColor, r.upper) << r.v;
    EXPECT_EQ(d->IsolinesFont.Size(), r.fontSize) << r.v;
  }
  // A 1.4 layout without TwoDTransparency (minimum 1.4 is still readable).
  src->SetVersion(1.4);
  // The default minimum of TDensityOptions is 1.5, so it is lowered to match the 1.4 stamp.
  src->SetMinCompatableVersion(1.4);
  auto d = NewObj<TDensityOptions>();
  d->GetFromStreamAndFreeStream(src->GetInStream());
  EXPECT_EQ(d->Style, 3);
  EXPECT_EQ(d->TwoDTransparency, 0);
}

TEST(DensityOptions, BlackAndWhiteStyleAppliedByAssign) {
  SetRandomSeed(3);
  auto doc = NewObj<TDocumentOptions>();
  const TColor penBefore = doc->DensityOptions->OneDLineTyp->PenColor;
  {
    auto style = NewObj<TDensityOptionsForDeformationPublicationBW>();
    EXPECT_EQ(style->StyleTitle, "Deformation density for BW publication");
    // Assign copies the style's values; the style is destroyed at the end of this block, before d
    // is checked.
    doc->DensityOptions->Assign(*style);
  }
  const TDensityOptions& d = *doc->DensityOptions;
  EXPECT_EQ(d.StartValColor, 0);
  EXPECT_EQ(d.MidValColor, 0x00FFFFFF);
  EXPECT_EQ(d.EndValColor, 0);
  EXPECT_EQ(d.AtomsOptions->AtomsColor1, 0x00C0C0C0);
  EXPECT_EQ(d.AtomsOptions->AtomsColor2, 0x00F6F6F6);
  EXPECT_TRUE(d.AtomsOptions->HideAtomsIndividualColors);
  EXPECT_EQ(d.OneDLineTyp->PenColor, penBefore);  // both styles colour the profile alike
  EXPECT_EQ(penBefore, 0x00FF0000);

  // Assigning the default style brings back the default colours and flags.
  auto def = NewObj<TDensityOptionsDefult>();
  doc->DensityOptions->Assign(*def);
  EXPECT_EQ(d.MidValColor, 0x0080FF80);
  EXPECT_FALSE(d.AtomsOptions->HideAtomsIndividualColors);
}

TEST(Options, DamagedOrNewerBlobsKeepDefaultsAndTheParentReadGoesOn) {
  // A newer axis layout (minimum 2.0) inside a spectrum block: the axis keeps its defaults, the
  // fields after it are still read.
  auto src = NewObj<TSpectrumDiagramOptions>();
  // A minimum of 2.0 is above what this reader handles, so the whole axis block is skipped.
  src->LeftAxis->SetMinCompatableVersion(2.0);
  src->LeftAxis->TitleText = "from the future";
  src->AdditionFreeSpace = 77;
  auto dst = NewObj<TSpectrumDiagramOptions>();
  dst->GetFromStreamAndFreeStream(src->GetInStream());
  EXPECT_EQ(dst->LeftAxis->TitleText, "Oscillator strength");
  // The axis block's length prefix lets the reader step past it to the later fields.
  EXPECT_EQ(dst->AdditionFreeSpace, 77);

  // A document block cut short inside its density block: what came before is read,
  // the rest keeps the defaults, and the reader of the surrounding stream goes on after the
  // block.
  auto doc = NewDocumentOptions();
  doc->MOsEnergyUnit = 2;
  doc->SpectrumDiagramOption->Height = 999;
  doc->DensityOptions->Style = 4;
  auto blob = doc->GetInStream();
  const size_t cut = blob->Bytes().size() - 700;
  std::vector<uint8_t> shortBlob(blob->Bytes().begin(), blob->Bytes().begin() + cut);

  TMemoryStream outer;
  TIOStream w(outer);
  // The outer frame records the shortened length, so the document reader sees its block end early.
  w.WriteInt64(static_cast<int64_t>(shortBlob.size()));
  w.WriteRaw(shortBlob.data(), static_cast<int64_t>(shortBlob.size()));
  w.Write(int32_t(12345));
  outer.SetPosition(0);
  TIOStream r(outer);
  auto back = NewDocumentOptions();
  // ReadChild reads the framed block and leaves r just after it, where the marker 12345 is found.
  TSavingObj::ReadChild(r, *back);
  EXPECT_EQ(r.ReadInt(), 12345);
  EXPECT_EQ(back->MOsEnergyUnit, 2);
  EXPECT_EQ(back->SpectrumDiagramOption->Height, 999);
  // Style lies in the lost part, so it keeps its default of 0.
  EXPECT_EQ(back->DensityOptions->Style, 0);

  // A newer document layout that this program cannot read: everything keeps its defaults.
  doc->SetMinCompatableVersion(1.9);
  auto none = NewDocumentOptions();
  none->GetFromStreamAndFreeStream(doc->GetInStream());
  EXPECT_EQ(none->MOsEnergyUnit, 1);
}

TEST(ChrtText, LineBreaksOnReading) {
  struct Row {
    const char* stored;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a\r\nb", {"a", "b"}}, {"a\nb", {"a", "b"}},      {"a\rb", {"a", "b"}},  {"a\r\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}}, {"", {}},          {"\n", {""}},           {"a\n\rb", {"a", "", "b"}},
  };
  // CR, LF and CRLF each end a line; a final break adds no empty line, while "\n\r" counts as two
  // breaks.
  for (const Row& r : rows) {
    auto t = NewObj<TChrtText>();
    // The 1.4 text layout is: font, a flag, one alignment byte, two flags, back colour, the text
    // and a last flag.
    Blob b(1.4, 1.4);
    b.sw.Write(t->Font);
    b.sw.Write(true);
    uint8_t align = taRightJustify;
    b.sw.WriteRaw(&align, 1);
    b.sw.Write(false);
    b.sw.Write(true);
    b.sw.WriteCol(0x00112233);
    b.sw.Write(std::string(r.stored));
    b.sw.Write(false);
    t->GetFromStream(b.ms);
    EXPECT_EQ(t->TextO, r.lines) << r.stored;
    EXPECT_EQ(t->Alignment, taRightJustify);
    EXPECT_TRUE(t->BackAdjustFrame);
    EXPECT_EQ(t->BackColor, 0x00112233);
    EXPECT_FALSE(t->DoNotUseBackColor);
  }
  auto t = NewObj<TChrtText>();
  t->TextO = {"x", "y", "z"};
  // Text joins the lines with CRLF.
  EXPECT_EQ(t->Text(), "x\r\ny\r\nz");
  EXPECT_EQ(t->Width(), 0);  // nothing rendered yet
}

TEST(TitleFoot, ActiveChartText) {
  auto tf = NewObj<TTitleFootOptions>();
  TChrtText* title = tf->Title.get();
  EXPECT_EQ(tf->ActiveChartText(), title);
  tf->KindOfChartText = 1;
  EXPECT_EQ(tf->ActiveChartText(), tf->Foot.get());
  auto repl = NewObj<TChrtText>();
  TChrtText* raw = repl.get();
  // SetActiveChartText replaces whichever text is active and leaves the other one in place.
  tf->SetActiveChartText(std::move(repl));
  EXPECT_EQ(tf->Foot.get(), raw);
  EXPECT_EQ(tf->Title.get(), title);
  // Any kind other than 1 selects the title.
  tf->KindOfChartText = 5;  // neither: the title, for reading and writing alike
  EXPECT_EQ(tf->ActiveChartText(), title);
  auto repl2 = NewObj<TChrtText>();
  raw = repl2.get();
  tf->SetActiveChartText(std::move(repl2));
  EXPECT_EQ(tf->Title.get(), raw);
}
