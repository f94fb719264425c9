// Editing the 3D display options: the frame of tab pages whose controls mirror the option
// fields one to one (every change writes all fields from all controls, the hidden "Light" page
// included), the "3D Options" dialog that applies each change at once to the document's views
// and a scene, and the track bar that ignores the mouse wheel.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <functional>

#include "core/records.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QWheelEvent;

namespace zt {

class TGLScene;
class TOptScene3D;

// A horizontal track bar whose position never changes by the mouse wheel: the wheel goes on to
// the window under it (a 3D panel, say).
class TWheelTrackBar : public QSlider {
  Q_OBJECT
 public:
  TWheelTrackBar(int minimum, int maximum, QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* e) override;
};

// A button that shows a colour and picks a new one.
class TColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TColorButton(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  // Sets the colour without emitting ColorChanged.
  void SetColor(TColor color);
  // Sets the colour as a user choice would (emits ColorChanged).
  void ChooseColor(TColor color);

 signals:
  void ColorChanged();

 private:
  void Pick();
  TColor color_ = 0;
};

class TframeScene3DOptions : public QWidget {
  Q_OBJECT
 public:
  explicit TframeScene3DOptions(QWidget* parent = nullptr);

  TOptScene3D* OptScene3D = nullptr;  // not owned
  bool Loading = false;
  std::function<void()> OnChangedParamsEvent;

  void SetValuesToControls(TOptScene3D* options);
  void ControlsToValues();
  void ValuesChanged() { ControlsToValues(); }
  void lbSc3DAtomsListClick();
  void cbSchemeSelect(int index);

  QTabWidget* Pages = nullptr;
  // General
  TWheelTrackBar* tbQuality;
  QCheckBox* cbAxisVisible;
  QCheckBox* cbAxisLabels;
  QRadioButton* rbAxisLines;
  QRadioButton* rbAxisCylinders;
  QDoubleSpinBox* seAxisRadius;
  TWheelTrackBar* tbAxisSize;
  TColorButton* btAxisX;
  TColorButton* btAxisY;
  TColorButton* btAxisZ;
  TColorButton* btBackground;
  QCheckBox* cbShowBonds;
  QCheckBox* cbShowStructure;
  QCheckBox* cbHideHydrogens;
  QComboBox* cbScheme;
  // Surface
  TColorButton* btPlusColor;
  TColorButton* btMinusColor;
  TWheelTrackBar* tbTransparency;
  QRadioButton* rbSolid;
  QRadioButton* rbMesh;
  QRadioButton* rbPoints;
  // Light (hidden)
  TWheelTrackBar* tbLightDiffuse;
  TWheelTrackBar* tbLightSpecular;
  TWheelTrackBar* tbLightAmbient;
  TWheelTrackBar* tbMatAmbient;
  TWheelTrackBar* tbMatDiffuse;
  TWheelTrackBar* tbMatSpecular;
  TWheelTrackBar* tbMatEmission;
  TWheelTrackBar* tbMatShininess;
  // Bonds
  TColorButton* btBondColor;
  QCheckBox* cbInheritAtomsColors;
  QDoubleSpinBox* seBondRadius;
  QRadioButton* rbBondWireframe;
  QRadioButton* rbBondCylinders;
  QRadioButton* rbBond3D;
  QRadioButton* rbBondPlain;
  QRadioButton* rbBondPseudo3D;
  // Atoms
  TColorButton* btAtomColor;
  QCheckBox* cbIndividualColors;
  QDoubleSpinBox* seRefRadius;
  QRadioButton* rbAtomVdw;
  QRadioButton* rbAtomBond;
  QRadioButton* rbAtomConstant;
  QCheckBox* cbShowSymbols;
  QCheckBox* cbShowNumbers;
  TColorButton* btTextColor;
  QDoubleSpinBox* seTextSize;
  QRadioButton* rbAtom3D;
  QRadioButton* rbAtomPlain;
  QRadioButton* rbAtomPseudo3D;
  // Atoms colors
  QListWidget* lbSc3DAtomsList;
  TColorButton* btElementColor;
};

class TfrOptions3D : public QDialog {
  Q_OBJECT
 public:
  explicit TfrOptions3D(QWidget* parent = nullptr);

  TframeScene3DOptions* Frame() const { return frame_; }

  // Stores the options, the scene and the views' update, binds the frame to UpdateDoc and fills
  // the controls.  ShowMod then shows the dialog modally.
  void Prepare(TOptScene3D* options, TGLScene* scene, std::function<void()> updateViews);
  int ShowMod(TOptScene3D* options, TGLScene* scene, std::function<void()> updateViews);
  // The document's views take the options, then the scene, which is redrawn.
  void UpdateDoc();

  TOptScene3D* OptScene3D = nullptr;
  TGLScene* GlScene = nullptr;
  std::function<void()> DocumentViewUpdate;

 private:
  TframeScene3DOptions* frame_;
};

}  // namespace zt
