// The OpenGL side of the density window, for the program that links the 3D scene library:
// its 3D views are OpenGL panels and the "ThreeD" page of its drawing options is the 3D options
// frame.  Header only, so that the window library itself does not need OpenGL; the main window
// calls InstallDensityGLPanels() once at start-up.
#pragma once

#include <QImage>

#include <memory>
#include <utility>

#include "app/docwindow/densityoptionsdialog.h"
#include "app/docwindow/densitywindow.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/options3ddialog.h"
#include "document/document.h"

namespace zt {

class TDensityGLPanel : public IDensityScenePanel {
 public:
  explicit TDensityGLPanel(QWidget* parent) : panel_(new TGLPanel1(parent)) {}
  QWidget* Widget() override { return panel_; }
  void ZoomScene(double factor) override {
    panel_->GLScene()->Zoom(factor);
    panel_->update();
  }
  void ZoomIn() override { panel_->ZoomIn(1); }
  void ZoomOut() override { panel_->ZoomOut(1); }
  QImage Picture(int k) override {
    const QImage picture = panel_->Picture();
    if (k <= 1 || picture.isNull()) return picture;
    return picture.scaled(picture.size() * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  void CopyToClipboard() override { panel_->SaveToClipBoard(); }
  double ViewAngle() const override { return panel_->GLScene()->ZoomFactor(); }
  TGLPanel1* Panel() const { return panel_; }

 private:
  TGLPanel1* panel_;  // owned by its parent widget
};

inline void InstallDensityGLPanels() {
  SetDensityScenePanelFactory([](QWidget* parent) { return std::make_unique<TDensityGLPanel>(parent); });
  TfrToolDensityOptions::SetThreeDPageFactory(
      [](QWidget* parent, TDocument* document, std::function<void()> changed) -> QWidget* {
        auto* frame = new TframeScene3DOptions(parent);
        frame->SetValuesToControls(&document->Scene3DOptions());
        frame->OnChangedParamsEvent = std::move(changed);
        return frame;
      });
}

}  // namespace zt
