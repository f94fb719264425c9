// Presentation options of a document: the base of every option class and the parts that describe
// the MO diagram and the document window.  Each is a stored object; the payload orders below are
// part of the document file format.
//
// Create option objects with NewObj<T>() (or through their owner): construction runs the virtual
// Init after the object is complete, then re-applies the class's own versions, which is the order
// in which the historic constructors left them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/saving.h"

namespace zt {

class TChartPicture;  // present/chartitems.h

class TOpt : public TSavingObj, public TInitHook {
 public:
  TOpt();
  // Sets the defaults; the base sets the versions 1.6 / 1.6.
  virtual void Init();
  void AfterConstruction() override;

 protected:
  // The versions a class leaves once built (set in its constructor).
  void SetOwnVersions(double version, double minCompatable);

 private:
  bool hasOwnVersions_ = false;
  double ownVersion_ = 0, ownMin_ = 0;
};

// The platform's default font in this program, black.
TFont DefaultFont();
// A font with the given name and size, black, other attributes of the default font.
TFont MakeFont(const std::string& name, int size, TColor color = 0);

// One chart axis (1.6 / 1.4): used by the diagram, the spectrum chart and the density plots.
class TAxisOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TAxisOptions)
  TAxisOptions();

  std::string TitleText;
  int32_t TitleAngle = 0;
  TFont TitleFont = DefaultFont();
  TFont LabelsFont = DefaultFont();
  TColor Color = 0;
  bool Inverted = false;
  bool Visible = true;
  bool ShowAllLabels = false;
  int32_t AxisWidth = 1;
  TColor AxisColor = 0;
  int32_t TickLength = 4;
  int32_t TickWidth = 1;
  TColor TickColor = 0x00808080;
  int32_t TickMinorLength = 2;
  int32_t TickMinorWidth = 1;
  TColor TickMinorColor = 0x00808080;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The document window (1.6 / 1.6 once Init has run).
class TGeneralOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TGeneralOptions)
  TGeneralOptions();
  void Init() override;

  std::string Name;
  int32_t MarginLeft = 4;  // percent
  int32_t MarginTop = 4;
  int32_t MarginRight = 1;
  int32_t MarginBottom = 4;
  bool ZoomAnimate = true;
  int32_t ZoomCountAnimSteps = 8;
  int32_t Heigh = 0;
  int32_t Widt = 0;
  bool ShowHeaders = true;  // not stored

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// One chart text (1.4 / 1.4): the title or the foot of the diagram.
class TChrtText : public TOpt {
 public:
  ZT_SAVING_CLASS(TChrtText)
  TChrtText();

  TFont Font = MakeFont("Arial", 13, 0x00800000);
  bool Visible = true;
  uint8_t Alignment = taCenter;
  bool BackVisible = false;
  bool BackAdjustFrame = false;
  TColor BackColor = 0x00FFFFFF;
  std::vector<std::string> TextO{"Molecular orbitals"};
  bool DoNotUseBackColor = true;
  std::unique_ptr<TChartPicture> MetaFile;        // the rendered text; not stored
  TMemoryStream TextData;                         // not stored

  // The lines joined with CR LF; setting splits at CR LF, LF or CR (a line break at the very end
  // adds no empty line).
  std::string Text() const;
  void SetText(const std::string& text);

  // The size of the rendered picture (0 without one).
  int Width() const;
  int Height() const;
  void Update() {}

  ~TChrtText() override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The title and foot of the diagram (1.4 / 1.4).
class TTitleFootOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TTitleFootOptions)
  TTitleFootOptions();

  int32_t KindOfChartText = 0;  // 0 title, 1 foot
  std::unique_ptr<TChrtText> Title;
  std::unique_ptr<TChrtText> Foot;

  // The foot when KindOfChartText is 1, else the title.
  TChrtText* ActiveChartText() const;
  // Replaces the text that ActiveChartText gives (the old one is freed).
  void SetActiveChartText(std::unique_ptr<TChrtText> text);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Electron arrows (1.6 / 1.6).
class TElectronOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TElectronOptions)
  void Init() override;

  int32_t Style = 0;  // 0 arrows, 1 dots
  TColor UpColor = 0;
  TColor DownColor = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// MO levels on the diagram (1.5 / 1.4).  The colours and the accuracy come from the document's
// defaults.
class TMoOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TMoOptions)
  TMoOptions();

  TColor OccOrbsColor = 0;
  TColor VirtOrbsColor = 0;
  int32_t MOAppearence = 0;  // 0 constant size, 1 dynamic size
  bool UseAccuracy = false;
  double Accuracy = 0;  // eV
  int32_t Width = 1;    // pixels
  std::unique_ptr<TElectronOptions> ElectronOptions;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// The diagram's background (1.4 / 1.4); defaults from the document.
class TPanelOptions : public TOpt {
 public:
  ZT_SAVING_CLASS(TPanelOptions)
  TPanelOptions();

  int32_t KindOfPanelColor = 0;  // 0 plain, 1 gradient
  TColor ClearColor = 0;
  TColor GradientStartColor = 0;
  TColor GradientEndColor = 0;
  bool UseBorder = false;
  double SumDistanceBetweenMoUnits = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Descriptive properties of a document (1.4 / 1.4).
class TDocumentProperties : public TOpt {
 public:
  ZT_SAVING_CLASS(TDocumentProperties)
  TDocumentProperties();

  std::string Name, Subject, Authors, KeyWords, Comments;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

}  // namespace zt
