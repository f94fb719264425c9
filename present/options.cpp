/*
 * Implements the option classes. Each writes the TOpt payload and then its own fields, and reads
 * them back in the same order. Fields added in later formats are read only when IsVersionHigher
 * accepts the stored ReadVers. Versions are settled in a fixed order: the constructor sets them,
 * AfterConstruction runs the virtual Init, and then any versions saved by SetOwnVersions are put
 * back. Nested options are written and read as children in fixed positions.
 */
#include "present/options.h"

#include "core/linereader.h"
#include "present/chartitems.h"

namespace zt {

// ---- TOpt -------------------------------------------------------------------------------------

TOpt::TOpt() {
  FVersion = 1.6;
  FMinCompatableVersion = 1.6;
}

void TOpt::Init() {
  FVersion = 1.6;
  FMinCompatableVersion = 1.6;
}

// Runs once the object is complete, so an override of Init is the one called. The base Init resets
// the versions to 1.6 / 1.6, and the saved own versions then win. For example, TAxisOptions ends
// at 1.6 / 1.4. Classes that never call SetOwnVersions keep 1.6 / 1.6.
void TOpt::AfterConstruction() {
  Init();
  if (hasOwnVersions_) {
    FVersion = ownVersion_;
    FMinCompatableVersion = ownMin_;
  }
}

// Sets the current versions at once as well, so they are right even before AfterConstruction runs.
void TOpt::SetOwnVersions(double version, double minCompatable) {
  hasOwnVersions_ = true;
  ownVersion_ = version;
  ownMin_ = minCompatable;
  FVersion = version;
  FMinCompatableVersion = minCompatable;
}

TFont DefaultFont() { return TFont(); }

TFont MakeFont(const std::string& name, int size, TColor color) {
  TFont f;
  f.Name = name;
  f.SetSize(size);
  f.Color = color;
  return f;
}

// ---- TAxisOptions -----------------------------------------------------------------------------

TAxisOptions::TAxisOptions() { SetOwnVersions(1.6, 1.4); }

void TAxisOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(TitleText);
  sw.Write(TitleAngle);
  sw.Write(TitleFont);
  sw.Write(LabelsFont);
  sw.WriteCol(Color);
  sw.Write(Inverted);
  sw.Write(Visible);
  sw.Write(ShowAllLabels);
  sw.Write(AxisWidth);
  sw.WriteCol(AxisColor);
  sw.Write(TickLength);
  sw.Write(TickWidth);
  sw.WriteCol(TickColor);
  sw.Write(TickMinorLength);
  sw.Write(TickMinorWidth);
  sw.WriteCol(TickMinorColor);
}

void TAxisOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(TitleText);
  sw.Read(TitleAngle);
  sw.Read(TitleFont);
  sw.Read(LabelsFont);
  sw.ReadCol(Color);
  sw.Read(Inverted);
  sw.Read(Visible);
  // For older stored versions the read is skipped and the field keeps its current value. The same
  // holds for the whole block below.
  if (IsVersionHigher(ReadVers, 1.5)) sw.Read(ShowAllLabels);
  if (IsVersionHigher(ReadVers, 1.6)) {
    sw.Read(AxisWidth);
    sw.ReadCol(AxisColor);
    sw.Read(TickLength);
    sw.Read(TickWidth);
    sw.ReadCol(TickColor);
    sw.Read(TickMinorLength);
    sw.Read(TickMinorWidth);
    sw.ReadCol(TickMinorColor);
  }
}

// ---- TGeneralOptions --------------------------------------------------------------------------

// Built as 1.4 / 1.4; Init (run by construction and again by the document's defaults) leaves
// 1.6 / 1.6, the versions that documents store.
TGeneralOptions::TGeneralOptions() {
  // These versions do not last: Init, run through AfterConstruction, sets 1.6 / 1.6.
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

// The base Init runs first so the versions are reset too. Every stored field and ShowHeaders go
// back to their defaults.
void TGeneralOptions::Init() {
  TOpt::Init();
  Name.clear();
  MarginLeft = 4;
  MarginTop = 4;
  MarginRight = 1;
  MarginBottom = 4;
  ZoomAnimate = true;
  ZoomCountAnimSteps = 8;
  Heigh = 0;
  Widt = 0;
  ShowHeaders = true;
}

// ShowHeaders is not part of the payload.
void TGeneralOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(Name);
  sw.Write(MarginLeft);
  sw.Write(MarginTop);
  sw.Write(MarginRight);
  sw.Write(MarginBottom);
  sw.Write(ZoomAnimate);
  sw.Write(ZoomCountAnimSteps);
  sw.Write(Heigh);
  sw.Write(Widt);
}

void TGeneralOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(Name);
  sw.Read(MarginLeft);
  sw.Read(MarginTop);
  sw.Read(MarginRight);
  sw.Read(MarginBottom);
  sw.Read(ZoomAnimate);
  sw.Read(ZoomCountAnimSteps);
  sw.Read(Heigh);
  sw.Read(Widt);
}

// ---- TChrtText --------------------------------------------------------------------------------

TChrtText::TChrtText() { SetOwnVersions(1.4, 1.4); }
TChrtText::~TChrtText() = default;

// For example, {"A", "B"} gives "A\r\nB", and no lines give an empty string.
std::string TChrtText::Text() const {
  std::string s;
  for (size_t i = 0; i < TextO.size(); ++i) {
    if (i) s += "\r\n";
    s += TextO[i];
  }
  return s;
}

void TChrtText::SetText(const std::string& text) {
  // Clearing first makes this a replacement, not an append.
  TextO.clear();
  // The text-file line reader splits at the same line ends.
  auto lines = TTextFile::FromString(text);
  std::string line;
  while (lines->GetLine(line)) TextO.push_back(line);
}

int TChrtText::Width() const { return MetaFile ? MetaFile->Width() : 0; }
int TChrtText::Height() const { return MetaFile ? MetaFile->Height() : 0; }

void TChrtText::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(Font);
  sw.Write(Visible);
  // Alignment is stored as a single raw byte.
  sw.WriteRaw(&Alignment, 1);
  sw.Write(BackVisible);
  sw.Write(BackAdjustFrame);
  sw.WriteCol(BackColor);
  // The lines are stored as one joined string; ReadParams splits it back through SetText.
  sw.Write(Text());
  sw.Write(DoNotUseBackColor);
}

void TChrtText::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(Font);
  sw.Read(Visible);
  sw.ReadRaw(&Alignment, 1);
  sw.Read(BackVisible);
  sw.Read(BackAdjustFrame);
  sw.ReadCol(BackColor);
  // The joined string is read into a local and split, so the stored text replaces the current
  // lines.
  std::string text;
  sw.Read(text);
  SetText(text);
  sw.Read(DoNotUseBackColor);
}

// ---- TTitleFootOptions ------------------------------------------------------------------------

TTitleFootOptions::TTitleFootOptions() : Title(NewObj<TChrtText>()), Foot(NewObj<TChrtText>()) { SetOwnVersions(1.4, 1.4); }

// Any value other than 1, such as 2, selects the title.
TChrtText* TTitleFootOptions::ActiveChartText() const { return KindOfChartText == 1 ? Foot.get() : Title.get(); }

// The assignment destroys the object that previously held the slot.
void TTitleFootOptions::SetActiveChartText(std::unique_ptr<TChrtText> text) {
  // The same choice as the reader: anything but the foot is the title.
  if (KindOfChartText == 1)
    Foot = std::move(text);
  else
    Title = std::move(text);
}

// Both texts are written whatever KindOfChartText is; only the choice of active text is stored as
// a number.
void TTitleFootOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(KindOfChartText);
  WriteChild(sw, *Title);
  WriteChild(sw, *Foot);
}

void TTitleFootOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(KindOfChartText);
  // The children are read into the existing objects, so Title and Foot must be non-null here.
  ReadChild(sw, *Title);
  ReadChild(sw, *Foot);
}

// ---- TElectronOptions -------------------------------------------------------------------------

void TElectronOptions::Init() {
  TOpt::Init();
  Style = 0;
  UpColor = 0;
  DownColor = 0;
}

void TElectronOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(Style);
  sw.WriteCol(UpColor);
  sw.WriteCol(DownColor);
}

void TElectronOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(Style);
  sw.ReadCol(UpColor);
  sw.ReadCol(DownColor);
}

// ---- TMoOptions -------------------------------------------------------------------------------

TMoOptions::TMoOptions() : ElectronOptions(NewObj<TElectronOptions>()) { SetOwnVersions(1.5, 1.4); }

// The electron options are written last as a nested child.
void TMoOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.WriteCol(OccOrbsColor);
  sw.WriteCol(VirtOrbsColor);
  sw.Write(MOAppearence);
  sw.Write(UseAccuracy);
  sw.Write(Accuracy);
  sw.Write(Width);
  WriteChild(sw, *ElectronOptions);
}

void TMoOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.ReadCol(OccOrbsColor);
  sw.ReadCol(VirtOrbsColor);
  sw.Read(MOAppearence);
  sw.Read(UseAccuracy);
  sw.Read(Accuracy);
  sw.Read(Width);
  // Older streams have no electron block, and ElectronOptions then keeps its current values.
  if (IsVersionHigher(ReadVers, 1.5)) ReadChild(sw, *ElectronOptions);
}

// ---- TPanelOptions ----------------------------------------------------------------------------

TPanelOptions::TPanelOptions() { SetOwnVersions(1.4, 1.4); }

void TPanelOptions::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(KindOfPanelColor);
  sw.WriteCol(ClearColor);
  sw.WriteCol(GradientStartColor);
  sw.WriteCol(GradientEndColor);
  sw.Write(UseBorder);
  sw.Write(SumDistanceBetweenMoUnits);
}

void TPanelOptions::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(KindOfPanelColor);
  sw.ReadCol(ClearColor);
  sw.ReadCol(GradientStartColor);
  sw.ReadCol(GradientEndColor);
  sw.Read(UseBorder);
  sw.Read(SumDistanceBetweenMoUnits);
}

// ---- TDocumentProperties ----------------------------------------------------------------------

TDocumentProperties::TDocumentProperties() { SetOwnVersions(1.4, 1.4); }

void TDocumentProperties::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TOpt::WriteParams(stream, sw);
  sw.Write(Name);
  sw.Write(Subject);
  sw.Write(Authors);
  sw.Write(KeyWords);
  sw.Write(Comments);
}

void TDocumentProperties::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TOpt::ReadParams(stream, sw);
  sw.Read(Name);
  sw.Read(Subject);
  sw.Read(Authors);
  sw.Read(KeyWords);
  sw.Read(Comments);
}

}  // namespace zt
