// The document's ".orbs" file: writing the payload, saving it whole or not at all, and reading it
// back into a fresh document without ever raising.
#include <cmath>
#include <cstring>

#include "core/iostream.h"
#include "core/messages.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/sceneoptions.h"
#include "document/atomicfile.h"
#include "document/document.h"
#include "document/orbsfile.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"

namespace zt {

double TDocument::LeftAxisMin() const { return MoGeometry().Axis(TAxisSide::Left).Minimum; }
double TDocument::LeftAxisMax() const { return MoGeometry().Axis(TAxisSide::Left).Maximum; }

// ---- saving -----------------------------------------------------------------------------------

std::unique_ptr<TMemoryStream> TDocument::BuildPayload() {
  // 1.
  MinE = LeftAxisMin();
  MaxE = LeftAxisMax();
  // 2. Editing in progress ends; pending text goes into its object.
  Win().StopEditing(*this);
  if (SpectrWindow) SpectrWindow->StopEditing(*this);
  Win().RepaintChart(*this);
  if (SpectrWindow) SpectrWindow->RepaintChart(*this);
  // 4.
  auto payload = std::make_unique<TMemoryStream>();
  TIOStream sw(*payload);
  sw.Write(FVersion);
  sw.Write(FMinCompatableVersion);
  // Each stored mark names its current column and its place in it.
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) UpdateAttractedGraphicMoComponents(list.Get(i));
  TSavingObj::WriteChild(sw, *WorkMo);
  TSavingObj::WriteChild(sw, *MoMarks);
  TSavingObj::WriteChild(sw, *MoImages);
  TSavingObj::WriteChild(sw, *MoElectrs);
  TSavingObj::WriteChild(sw, *MoConnectors);
  TSavingObj::WriteChild(sw, *FOptions);
  MinE = LeftAxisMin();
  MaxE = LeftAxisMax();
  sw.Write(MinE);
  sw.Write(MaxE);
  sw.Write(DocumentDescription.Description);
  TSavingObj::WriteChild(sw, *Title);
  TSavingObj::WriteChild(sw, *Foot);
  TSavingObj::WriteChild(sw, *SpectrMarks);
  TSavingObj::WriteChild(sw, *SpectrConnectors);
  TSavingObj::WriteChild(sw, *TitleSpectr);
  TSavingObj::WriteChild(sw, *FootSpectr);
  TSavingObj::WriteChild(sw, *DensJobs);
  TSavingObj::WriteChild(sw, Scene3DOptions());
  return payload;
}

void TDocument::SaveToOrbsFile(const std::string& fileName) {
  std::unique_ptr<TMemoryStream> payload = BuildPayload();
  // 5. Packed in memory, then written whole: the previous file stays until the new one is complete.
  TIOStream sw(*payload);
  std::unique_ptr<TMemoryStream> packed = sw.GetZippedStream();
  payload.reset();
  AtomicWriteFile(fileName, {{kOrbsTag, 4}, {packed->Memory(), static_cast<size_t>(packed->Size())}});
  FileSaved = true;
}

// ---- loading ----------------------------------------------------------------------------------

namespace {

double ReadDouble(TStream& s) {
  double v = 0;
  if (s.Read(&v, 8) != 8) throw EReadError();
  return v;
}

// One blob row: Int64 n, then n bytes holding an object.  A length that runs past the data ends the
// whole load; what the object does with its bytes is its own affair (the stored-object rule: an
// object older than the stored minimum keeps its contents; a failure inside keeps what was read),
// only a failure inside is noted as damage.
void ReadRow(TIOStream& sw, TSavingObj& obj, bool& damaged) {
  TStream& s = sw.Stream();
  int64_t n = 0;
  if (s.Read(&n, 8) != 8) throw EReadError();
  if (n < 0 || n > s.Remaining()) throw EReadError();
  TMemoryStream block;
  block.ShareFrom(s, n);
  if (n < 16) {  // not even the two versions
    damaged = true;
    return;
  }
  TIOStream bw(block);
  double v = 0, m = 0;
  bw.Read(v);
  bw.Read(m);
  obj.ReadVers = v;
  const double own = obj.MinCompatableVersion();
  if (!(own >= m - 0.0001 || std::isnan(own) || std::isnan(m))) return;
  try {
    obj.ReadParams(block, bw);
  } catch (...) {
    damaged = true;
  }
}

}  // namespace

void TDocument::ReadPayload(TMemoryStream& payload) {
  payload.SetPosition(0);
  TIOStream sw(payload);
  bool damaged = false;
  // 3.
  const double version = ReadDouble(payload);
  ReadDouble(payload);  // the stored minimum is not used
  if (!(version >= FMinCompatableVersion)) throw EOldVersion();
  // 4.
  ReadRow(sw, *WorkMo, damaged);
  // 5. Spectrum bands and level bars, which the annotations below refer to.
  const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    u->SpectrChart = SpectrChart;
    u->BuildSpectrBands();
    CreateLevelBars(u);
  }
  // 6.
  ReadRow(sw, *MoMarks, damaged);
  ReadRow(sw, *MoImages, damaged);
  ReadRow(sw, *MoElectrs, damaged);
  ReadRow(sw, *MoConnectors, damaged);
  ReadRow(sw, *FOptions, damaged);
  WorkMo->SetParentDocOption(FOptions.get());
  // 7.
  MinE = ReadDouble(payload);
  MaxE = ReadDouble(payload);
  if (payload.Remaining() < 4) throw EReadError();
  sw.Read(DocumentDescription.Description);
  ReadRow(sw, *Title, damaged);
  ReadRow(sw, *Foot, damaged);
  ReadRow(sw, *SpectrMarks, damaged);
  ReadRow(sw, *SpectrConnectors, damaged);
  TitleSpectr->TextData.Clear();
  ReadRow(sw, *TitleSpectr, damaged);
  FootSpectr->TextData.Clear();
  ReadRow(sw, *FootSpectr, damaged);
  ReadRow(sw, *DensJobs, damaged);
  if (version > kOrbsScene3DFromVersion) ReadRow(sw, Scene3DOptions(), damaged);
  // The user hears once that the document could be read only in part (the calculations say so
  // themselves).
  FLoadWasDamaged = damaged || WorkMo->LoadWasDamaged();
  if (damaged && !WorkMo->LoadWasDamaged()) ShowMessageBox(kDamagedMessage, kAppTitle, TMessageKind::Warning);
}

void TDocument::RenderAll() {
  for (int i = 0; i < MoMarks->Count(); ++i)
    if (auto picture = Win().RenderMarkText(*this, MoMarks->Get(i)->TextData)) MoMarks->Get(i)->SetMetaFile(std::move(picture));
  Title->Render();
  Foot->Render();
  TitleSpectr->Render();
  FootSpectr->Render();
  Win().ShowDescription(*this, DocumentDescription.Description);
}

bool TDocument::LoadFromOrbsFile(const std::string& fileName) {
  // 1.
  FileName = fileName;
  FLoadWasDamaged = false;
  LoadFailure.clear();
  bool result = false;
  try {
    if (SpectrWindow) SpectrWindow->MakeChartVisible(*this);
    Loading = true;
    // 2.
    std::unique_ptr<TMemoryStream> payload;
    {
      const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
      payload = UnpackOrbs(bytes, FMinCompatableVersion);
    }
    // 3. to 7.
    ReadPayload(*payload);
    payload.reset();
    // 8.
    RenderAll();
    // 9.
    const TListOfMoUnit& list = *WorkMo->ListOfMoUnit();
    for (int i = 0; i < list.Count(); ++i) AddToChart1(list.Get(i), false);
    // 10.
    Win().SetScroll(*this, MinE, MaxE, MinE, MaxE, false, 1, false);
    Win().UpdateSer(*this);
    // 11.
    if (Host) Host->UpdateToolWinds(*this, true);
    // 12.
    for (int i = 0; i < SpectrMarks->Count(); ++i)
      if (auto picture = Win().RenderMarkText(*this, SpectrMarks->Get(i)->TextData))
        SpectrMarks->Get(i)->SetMetaFile(std::move(picture));
    // 13.
    result = true;
  } catch (const std::exception& e) {
    LoadFailure = e.what();
    result = false;
  } catch (...) {
    result = false;
  }
  // The closing steps run in every case; a failure among them fails the load but never escapes.
  try {
    ApplyOptions();
  } catch (...) {
    result = false;
  }
  Loading = false;
  try {
    LoadMarksPositionsDependFromMoUnits();
    ApplyOptions();
    // The atom and bond views take the options just read.
    Document3D().DocumentView->UpdateFromOptScene3D();
    if (Host) Host->UpdateToolWinds(*this, true);
  } catch (...) {
    result = false;
  }
  if (result) FileSaved = true;
  return result;
}

}  // namespace zt
