// One open document: its calculations laid out side by side on the MO energy-level diagram, the
// annotations of that diagram and of the spectrum chart with their tool sets and selections, the
// titles and footers of both charts, the two undo stacks (one per chart; the one in use follows
// the chart being edited), the presentation options, the density jobs and the 3D display options,
// and its ".orbs" file.
//
// The document owns the geometry of its MO chart (client size, margins, axis ranges); the
// spectrum chart is shared by all documents and passed in.  The windows are reached through small
// host interfaces whose defaults stand for "no window": without a document window the client
// size follows the options and a scroll request sets the energy axis directly, so tests and
// command-line tools run the same code headless.
//
// Layout of the diagram: each drawable calculation (visible, not deleted, with orbitals) takes a
// column of the bottom axis; columns are separated by DistanceBetweenMoUnits, which also stays
// free left of the first one.  Marks near a column are attached to its calculation and keep their
// fraction of the column's width when columns move or change width.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "document/connectors.h"
#include "document/images.h"
#include "document/marks.h"
#include "document/spectrumhost.h"
#include "document/toolcomponent.h"
#include "document/undoredo.h"
#include "present/chartgeometry.h"
#include "present/chartitems.h"

namespace zt {

class TWorkMo;
class TMoUnit;
class TMoSeries;
class TDocument;
class TDocumentOptions;
class TDensJobs;
class TOptScene3D;
class TDocument3D;

// Raised (and caught) while reading a document older than the oldest layout still read.
class EOldVersion : public Exception {
 public:
  EOldVersion() : Exception("Could not read document because of old version") {}
};

// ---- the windows ------------------------------------------------------------------------------

// What the document asks of the main window.
class IDocumentHost {
 public:
  virtual ~IDocumentHost() = default;
  // The main window refreshes its tool windows and its status bar.
  virtual void UpdateToolWinds(TDocument& document, bool all) {}
  virtual void UpdateStatusBarPanels(TDocument& document) {}
  // The connector toolbar follows the chart being edited.
  virtual void UpdateConnectorsBar(TDocument& document) {}
};

// What the document asks of its own window (the MO diagram).  The defaults are the behaviour
// without a window.
class IDocumentWindow {
 public:
  virtual ~IDocumentWindow() = default;
  virtual void SetCaption(TDocument& document, const std::string& caption) {}
  // The chart's client area (the window adds its column-header panel above the chart when
  // withHeaders); without a window the document's geometry takes the size.
  virtual void SetClientSize(TDocument& document, int width, int chartHeight, bool withHeaders);
  // Stops adding a mark, editing a title or footer and adding a connector (pending text is
  // committed to its object).
  virtual void StopEditing(TDocument& document) {}
  // Repaints the MO chart; without a window the chart geometry's own repaint hook runs.
  virtual void RepaintChart(TDocument& document);
  virtual void RecalcScroll(TDocument& document) {}
  virtual void UpdateSer(TDocument& document) {}
  // Moves the energy axis from [min1, max1] to [min2, max2]; without a window the left axis is
  // set to [min2, max2] at once.
  virtual void SetScroll(TDocument& document, double min1, double max1, double min2, double max2, bool useAnim,
                         int numSteps, bool isUndoRedo);
  // Shows the whole diagram; without a window the left axis takes the whole-diagram window.
  virtual void ShowAll(TDocument& document, bool animate, bool isUndoRedo);
  virtual void UpdateHeaders(TDocument& document) {}
  virtual void ShowDescription(TDocument& document, const std::string& description) {}
  // The in-place mark editor follows its mark.
  virtual void UpdateMarkEditorPosition(TDocument& document) {}
  // Rich text rendered into a picture by the window's mark editor (marks of both charts) and by
  // its text editor (MO title and footer).  nullptr: the object keeps the picture it has.
  virtual std::unique_ptr<TChartPicture> RenderMarkText(TDocument& document, const TMemoryStream& rtf) {
    return nullptr;
  }
  virtual std::unique_ptr<TChartPicture> RenderChartText(TDocument& document, const TMemoryStream& rtf) {
    return nullptr;
  }
};

// What the document asks of the spectrum window.  Without one (nullptr) nothing of it happens and
// the spectrum chart cannot become the edited chart.
class ISpectrumWindow {
 public:
  virtual ~ISpectrumWindow() = default;
  virtual void MakeChartVisible(TDocument& document) {}
  // The "advanced" page (where the chart is edited) is the active page.
  virtual bool IsAdvancedPageActive() const { return false; }
  // The window currently shows this document.
  virtual bool ShowsDocument(const TDocument& document) const { return false; }
  // Stops adding a spectrum mark, editing a spectrum title or footer and adding a connector.
  virtual void StopEditing(TDocument& document) {}
  virtual void RepaintChart(TDocument& document) {}
  virtual void SetMinMaxAnim(TDocument& document, double min1, double max1, double min2, double max2, int numSteps,
                             bool needRepaint) {}
  virtual void RecalcScroll(TDocument& document) {}
  // The spectrum title and footer rendered by the window's text editor (nullptr: keep the picture).
  virtual std::unique_ptr<TChartPicture> RenderChartText(TDocument& document, const TMemoryStream& rtf) {
    return nullptr;
  }
};

// ---- titles and footers -----------------------------------------------------------------------

// A title (UpToDown) or footer of the MO diagram: rich text rendered into a picture that stands
// between the chart's edge and its plot area; it reserves its room through the chart's margins.
// Stored form 1.4/1.4: visible, BackVisible, BackAdjustFrame, DoNotUseBackColor (a byte each),
// BackColor (Int32), Int64 n + n RTF bytes.  The undo memento is the same payload.
class TDocumentChartText : public TSimpleChartText, public IObjWithSaveLoadToURStream {
 public:
  ZT_SAVING_CLASS(TDocumentChartText)
  TDocumentChartText() : TDocumentChartText(nullptr) {}
  // Versions 1.4/1.4, visible, no background, empty picture and text.
  explicit TDocumentChartText(TDocument* document);

  TDocument* ParentDocument = nullptr;
  bool BackVisible = false;
  bool BackAdjustFrame = false;
  TColor BackColor = 0x00FFFFFF;
  bool DoNotUseBackColor = true;

  // The RTF bytes as a string.
  std::string Rtf() const;
  void SetRtf(std::string_view rtf);

  // ---- geometry (pixels of the bound chart) ----
  // The chart the text stands on: the document's MO chart geometry, or the spectrum chart.
  virtual TChartGeometry* Geometry() const;
  int Top() const override;
  int Bottom() const override { return Top() + Height(); }
  int Left() const override;
  int Width() const override;
  int Height() const override;
  // Sets the chart's margins for its title and footer.
  void Update() override;
  // Renders the rich text into the picture with the window's text editor (kept without one).
  virtual void Render();

  // ---- undo ----
  TSavingObj* GetObject() override { return this; }
  // Titles cannot be deleted: the flag is recorded and nothing else happens.
  bool GetDeleted() const override { return false; }
  void SetDeleted(bool value) override { FDeleted = value; }
  bool GetVisible() const override { return FVisible; }
  void SetVisible(bool value) override { FVisible = value; }
  void SaveToURStream(TMemoryStream& stream) const override { WritePayload(stream); }
  // Reads the payload from the stream's first byte, renders it again and sets the margins.
  void LoadFromURStream(TMemoryStream& stream) override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  // Heights of the chart's title and footer when visible (0 when hidden).
  virtual void TitleFootHeights(int& title, int& foot) const;
};

// The same on the spectrum chart: its own top and margins (Update sets only the top and bottom
// margins; the top margin also keeps AdditionFreeSpace free).
class TDocumentSpectrChartText : public TDocumentChartText {
 public:
  ZT_SAVING_CLASS(TDocumentSpectrChartText)
  TDocumentSpectrChartText() : TDocumentSpectrChartText(nullptr) {}
  explicit TDocumentSpectrChartText(TDocument* document) : TDocumentChartText(document) {}
  TChartGeometry* Geometry() const override;
  int Top() const override;
  void Update() override;
  void Render() override;

 protected:
  void TitleFootHeights(int& title, int& foot) const override;
};

// ---- the document -----------------------------------------------------------------------------

// The free text of the description panel (saved) and the panel's layout (not saved).
struct TDocumentDescription {
  std::string Description;
  int DescrPos = 1;
  bool Minimiz = true;
  bool Maximiz = false;
  int MinSize = 1;
};

// The look of the MO chart that the options set (the window's painter reads it).
struct TMoChartLook {
  TColor Color = 0x00FFFFFF;
  bool Gradient = false;
  TColor GradientStart = 0, GradientEnd = 0;
  bool BackWallFrame = false;
  // The energy (left) axis.
  std::string AxisTitle;
  int AxisTitleAngle = 0;
  TFont AxisTitleFont, AxisLabelsFont;
  int AxisWidth = 1;
  TColor AxisColor = 0;
  int TickLength = 4, TickWidth = 1;
  TColor TickColor = 0;
  int TickMinorLength = 2, TickMinorWidth = 1;
  TColor TickMinorColor = 0;
};

class TDocument {
 public:
  static constexpr double kVersion = 1.5;
  static constexpr double kMinCompatibleVersion = 1.4;

  // An empty document bound to the MO chart and the spectrum chart (either may be nullptr).  When
  // the MO chart is not a chart geometry (or is nullptr) the document draws on a geometry of its
  // own; annotations then convert through the chart given.
  explicit TDocument(IChartAxes* moChart = nullptr, IChartAxes* spectrChart = nullptr);
  // Finishes both undo stacks, frees the annotations, then the calculations.
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // Declared first: freed last, after every annotation that refers to a calculation.
  std::unique_ptr<TWorkMo> WorkMo;

  IChartAxes* MoChart = nullptr;
  IChartAxes* SpectrChart = nullptr;
  IDocumentHost* Host = nullptr;             // the main window; not owned
  IDocumentWindow* Window = nullptr;         // the document window; nullptr: none
  ISpectrumWindow* SpectrWindow = nullptr;   // the spectrum window; nullptr: none
  IChartRangeHost* MoRangeHost = nullptr;      // the document window's chart, left axis
  IChartRangeHost* SpectrRangeHost = nullptr;  // the spectrum window's chart, bottom axis

  std::unique_ptr<TAllGraphicTools> AllGraphicTools;
  std::unique_ptr<TAllSpectrGraphicTools> AllSpectrGraphicTools;
  std::unique_ptr<TMoMarks> MoMarks;
  std::unique_ptr<TMoImages> MoImages;
  std::unique_ptr<TMoConnectors> MoConnectors;
  std::unique_ptr<TMoElectrs> MoElectrs;
  std::unique_ptr<TSpectrMarks> SpectrMarks;
  std::unique_ptr<TMoConnectors> SpectrConnectors;

  // Chart texts: shared so that undo actions can name them.
  std::shared_ptr<TDocumentChartText> Title, Foot;
  std::shared_ptr<TDocumentSpectrChartText> TitleSpectr, FootSpectr;

  std::unique_ptr<TUndoRedoActionList> UndoRedoActionListMO;
  std::unique_ptr<TUndoRedoActionList> UndoRedoActionListSpectr;

  std::unique_ptr<TDensJobs> DensJobs;

  // 0: the MO diagram is being edited, 1: the spectrum chart.
  int FActiveEditingAction = 0;
  // Not saved: 0 normal drawing, 1 fragment contributions drawn on the levels.
  int MOApp = 0;
  double MinE = 0, MaxE = 0;  // the energy axis as last saved or read
  int DistanceBetweenMoUnits = 0;
  double ZoomCoef = 1.0;
  TMoSeries* ActiveSer = nullptr;
  bool Loading = false;
  bool Applying = false;
  bool FileSaved = false;
  std::string FileName = "Untitled1";
  TDocumentDescription DocumentDescription;
  double FVersion = kVersion;
  double FMinCompatableVersion = kMinCompatibleVersion;
  TMoChartLook MoChartLook;

  // ---- charts ----
  // The geometry of the MO chart (the document's own unless a geometry was passed in).
  TChartGeometry& MoGeometry() const { return *FMoGeometry; }
  // The spectrum chart's geometry when the spectrum chart is one (nullptr otherwise).
  TChartGeometry* SpectrGeometry() const;

  // ---- options ----
  TDocumentOptions* Options() const { return FOptions.get(); }
  // Takes the options and hands them to the calculations.
  void SetOptions(std::unique_ptr<TDocumentOptions> options);

  TMoUnit* ActiveMoUnit() const;
  void SetActiveMoUnit(TMoUnit* unit);
  TWholeAllGraphicTools* ActiveAllGraphicsToolsOrNull() const;

  // ---- 3D ----
  // The 3D document, made on first use; outside loading its molecule views are brought in line
  // with the calculations (one per calculation not deleted, one per unrestricted pair).
  TDocument3D& Document3D();
  bool HasDocument3D() const { return FDocument3D != nullptr; }
  // The 3D display options stored with the document (those of the 3D document's view).
  TOptScene3D& Scene3DOptions();

  // ---- undo ----
  TUndoRedoActionList& GetActiveUndoRedoActionList() const;
  TWholeAllGraphicTools& ActiveAllGraphicsTools() const;
  // Pushes an action on the active stack: the redo tail is discarded first (an annotation whose
  // creation is discarded leaves its list and is destroyed); a non-nil action is appended and
  // the document counts as changed.
  void AddUndoRedoAction(TUndoRedoActionPtr action);
  // The same on a given stack (the spectrum window's range changes always go to the spectrum
  // stack, whichever chart is being edited).
  void AddUndoRedoActionTo(TUndoRedoActionList& list, bool spectrumTools, TUndoRedoActionPtr action);
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // Deletes the selected drawable annotations of the active chart as one undoable step.
  void DelSelectedGraphicToolsWithUndoRedo();
  // Shortcuts for the editors: a new annotation added to its list and pushed as a creation.
  void AddCreated(TToolComponents& list, const TToolComponentPtr& item);

  // ---- layout of the calculations ----
  int GetSize(const TMoUnit* unit) const;
  int GetOnlyMoUnitsSize() const;
  int GetSumSize() const;
  int GetNewX0(int n) const;
  TRealRect GetMoUnitRect(int index) const;
  TRealRect GetMoUnitRect(const TMoUnit* unit) const;
  TRect GetScreenMoUnitRect(const TMoUnit* unit) const;
  void CalcDistanceBetweenMoUnits();
  int GetDistanceBetweenMoUnitsScreen();
  // Places the calculation's level bars around the column centre x0.
  void AddChartMO(int x0, TMoUnit* unit, int moAppear);
  void ReCalcSeriesPositions();

  // ---- adding calculations ----
  // Names the calculation, gives it one level bar per active orbital, binds it to the spectrum
  // chart, appends it and makes it active.
  TMoUnit* AddNewMoUnit(std::unique_ptr<TMoUnit> unit);
  // Lays out a calculation of the list (appending it first when it is not in the list).
  void AddToChart1(TMoUnit* unit, bool updateAfterAdd);
  TMoUnit* AddToChart1(std::unique_ptr<TMoUnit> unit, bool updateAfterAdd);
  // An imported calculation and, for an unrestricted one, its beta twin; the first of them.
  TMoUnit* AddCalculation(std::unique_ptr<TMoUnit> unit, bool updateAfterAdd = true);

  // ---- marks following their columns ----
  void UpdateAttractedGraphicMoComponents(TMoUnit* unit);
  void SaveMarksPositionsDependFromMoUnits();
  void LoadMarksPositionsDependFromMoUnits();

  // ---- visibility, deletion, removal and order ----
  int IndexOf(const TMoUnit* unit) const;
  void SetVisible(TMoUnit* unit, bool value, bool createURASetVisibleMoUnit);
  void SetVisible(int index, bool value, bool createURASetVisibleMoUnit);
  void SetDeleted(TMoUnit* unit, bool value, bool doNotCheckForHaveAlphaBetaOrbitals);
  void SetDeleted(int index, bool value, bool doNotCheckForHaveAlphaBetaOrbitals);
  void RemoveMoUnit(int index, bool urDeleteOnly);
  void ExchangeMoUnits(TMoUnit* unit1, TMoUnit* unit2);
  void ExchangeMoUnits(int index1, int index2);

  // ---- options, energy windows, editing mode ----
  void ApplyOptions();
  void UpdateMosColor();
  double GetMaxDocumentEforChart() const;
  double GetMinDocumentEforChart() const;
  double GetMaxDocumentWaveLengthforChart() const;
  double GetMinDocumentWaveLengthforChart() const;
  double GetSpectrMinDeltaE() const;
  void UpdateMinMaxSpectrumWaveLength();
  int SpectrEnergyUnit() const;
  void SetSpectrEnergyUnit(int unit);
  double ZoomMax() const { return FZoomMax; }
  void SetZoomMax(double value) { FZoomMax = value; }
  int ContributionType();
  void SetContributionType(int value);
  bool ISEditingSpectr() const { return FISEditingSpectr; }
  void SetISEditingSpectr(bool value);
  void SetActiveEditingAction(int value);
  int OptimAnimSteps() const;
  // The window shows the whole diagram (without a window the left axis takes that range).
  void ShowAll(bool animate);

  // ---- the file ----
  // The whole payload (rows 1 to 19) as it would be written; also takes MinE/MaxE from the axis.
  std::unique_ptr<TMemoryStream> BuildPayload();
  // Writes the document; the previous file is replaced only when everything was written.
  // Raises EInOutError naming the file on failure (FileSaved then stays as it was).
  void SaveToOrbsFile(const std::string& fileName);
  // Reads a file into this fresh document; false when it cannot be read (never raises).
  bool LoadFromOrbsFile(const std::string& fileName);
  // The last load met damaged data inside its objects (what could be read was kept).
  bool LoadWasDamaged() const { return FLoadWasDamaged; }
  // Why the last LoadFromOrbsFile failed, in words for the user; empty when it did not fail or
  // gave no reason.
  std::string LoadFailure;

  // The text shown once when a document's objects could be read only in part.
  static constexpr const char* kDamagedMessage = "The document is damaged: some of its contents could be read only in part.";

  // ---- windows, as the document uses them (a default stands in for a missing window) ----
  IDocumentWindow& Win();

 private:
  friend class TURADeleteMoUnit;
  void AfterUndoRedo();
  void CheckContributionType();
  void ReadPayload(TMemoryStream& payload);
  void RenderAll();
  // Bars of the calculation, one per active orbital, in order.
  void CreateLevelBars(TMoUnit* unit);
  // Left axis of the MO chart.
  double LeftAxisMin() const;
  double LeftAxisMax() const;
  // Bottom axis of the spectrum chart.
  bool SpectrAxisRange(double& min, double& max) const;

  std::unique_ptr<TChartGeometry> FOwnMoGeometry;
  TChartGeometry* FMoGeometry = nullptr;
  std::unique_ptr<TDocumentOptions> FOptions;
  std::unique_ptr<TDocument3D> FDocument3D;
  bool FISEditingSpectr = false;
  int FContributionType = 0;
  double FZoomMax = 0;
  bool FLoadWasDamaged = false;
  // Set while a calculation's deletion is undone or redone: the replay records nothing.
  bool FReplayingDelete = false;
};

// ---- undo actions of calculations -------------------------------------------------------------

// Showing or hiding one calculation.
class TURASetVisibleMoUnit : public TUndoRedoAction {
 public:
  // Records the calculation's visibility after the change.
  static std::unique_ptr<TURASetVisibleMoUnit> CreateFromNowState(TMoUnit* unit, TDocument* document);
  void Undo() override;
  void Redo() override;
  void Finish() override { Document = nullptr; }

  TDocument* Document = nullptr;
  bool NowVisible = false;
  TMoUnit* MoUnit = nullptr;
};

// Soft deletion of one calculation (for an unrestricted one, of both halves).
class TURADeleteMoUnit : public TUndoRedoAction {
 public:
  static std::unique_ptr<TURADeleteMoUnit> CreateFromExisted(TMoUnit* unit, TDocument* document);
  void Undo() override;
  void Redo() override;
  void Finish() override { Document = nullptr; }

  TDocument* Document = nullptr;
  TMoUnit* MoUnit = nullptr;

 private:
  void Replay(bool deleted);
};

// ---- the spectrum chart's view of a document ---------------------------------------------------

// The document half of SpectrumHost; the spectrum window derives from it and adds its services
// (repaint, pauses).  The window shows one document at a time (nullptr: none).
class TDocumentSpectrumSource : public SpectrumHost {
 public:
  explicit TDocumentSpectrumSource(TDocument* document = nullptr) : Document(document) {}
  TDocument* Document;

  bool HasDocument() const override { return Document != nullptr; }
  bool IsLoading() const override { return Document && Document->Loading; }
  TWorkMo* WorkMo() const override;
  std::vector<TMoUnit*> AvailableCalculations() const override;
  TSpectrumDiagramOptions* SpectrumOptions() const override;
  double DocumentMinWaveLength() const override;
  double DocumentMaxWaveLength() const override;
  double MinVisibleWidth() const override;
  bool ZoomAnimate() const override;
  int ZoomCountAnimSteps() const override;
  int OptimAnimSteps() const override;
  const TSimpleChartText* SpectrumTitle() const override;
  const TSimpleChartText* SpectrumFoot() const override;
  TMoUnit* ActiveMoUnit() const override;
  bool IsHaveRatatedMarks() const override;
  // Pushes a range action on the document's spectrum stack.
  void RecordRangeChange(double oldMin, double oldMax, double newMin, double newMax) override;
};

}  // namespace zt
