/*
 * Supplies the factories for the start-up table rows whose windows are built in the
 * document-window, spectrum and tool-window modules, plus the adapters through which the main
 * window drives those windows. A typical factory creates its window parented to the main window,
 * hides it, and registers an adapter under a ToolWindowId. The session keeps the adapter, and an
 * AtEnd callback withdraws the registration before FreeSession deletes the main window. Adapters
 * hold QPointers, so a call that arrives after their window is gone does nothing. Some rows pass
 * dialogs to later rows through function-local static slots, so these factories depend on the
 * table running in row-number order.
 */
#include "app/mainwindow/startuprows.h"

#include <QGuiApplication>
#include <QPointer>

#include "app/docwindow/diagramoptionsdialog.h"
#include "app/docwindow/drawtoolswindow.h"
#include "app/docwindow/bondswindow.h"
#include "app/docwindow/compositiontoolwindow.h"
#include "app/docwindow/compositionwindow.h"
#include "app/docwindow/densityglpanel.h"
#include "app/docwindow/densitywindow.h"
#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/docwindow/fragmentswindow.h"
#include "app/docwindow/energyrangedialog.h"
#include "app/docwindow/populationswindow.h"
#include "app/docwindow/setmotext.h"
#include "app/docwindow/smallwindows.h"
#include "app/docwindow/structurewindow.h"
#include "app/mainwindow/mainwindow.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "document/document.h"
#include "document/toolcomponent.h"
#include "app/toolwnd/palettes.h"
#include "app/toolwnd/toolwindow.h"

namespace zt {

namespace {

// Maps a row number to its vector index: number 24 reads rows[23]. The table must hold rows 1 to N
// in order, so number must lie within 1..rows.size().
StartupRow& Row(std::vector<StartupRow>& rows, int number) { return rows[static_cast<size_t>(number - 1)]; }

// "Select energy range": a modal dialog made for each use, on the active document window.
class EnergyRangeWindow : public QObject, public IToolWindow {
 public:
  // Has no lasting widget, so Widget() is null; ShowFor ignores its document argument and opens
  // the dialog on whichever document window is active at that moment.
  explicit EnergyRangeWindow(TfrMain& main) : main_(main) {}
  QWidget* Widget() override { return nullptr; }
  void ShowFor(TDocument*) override { ShowEnergyRangeDialog(main_.ActiveChild(), &main_); }

 private:
  TfrMain& main_;
};

// "Options" of the MO diagram, for the active document window.
class ChartOptionsWindow : public QObject, public IToolWindow {
 public:
  // Like EnergyRangeWindow, it is windowless and targets the main window's active child rather
  // than the document passed to ShowFor.
  explicit ChartOptionsWindow(TfrMain& main) : main_(main) {}
  QWidget* Widget() override { return nullptr; }
  void ShowFor(TDocument*) override { ShowDiagramOptionsDialog(main_.ActiveChild(), -1, &main_); }

 private:
  TfrMain& main_;
};

// The draw tools palette as the main window drives it.
class DrawToolsAdapter : public QObject, public IToolWindow, public IDrawToolsPalette, public IDrawToolsHost {
 public:
  DrawToolsAdapter(TfrMain& main, TfrDrawTools* window) : main_(main), window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  // The tool set passed in is ignored: the window resynchronises itself from the main window's
  // current action state.
  void SetPressedTool(TSetOfAct) override {
    if (window_) window_->SyncWithAct();
  }
  void StopAddingMoMark() override {
    if (TfrChild* c = main_.ActiveChild()) c->StopAddingMoMark();
  }
  void ForgetConnectorEnds() override {
    // Forgetting the connector ends is carried out by stopping the active document window's MO
    // connector mode; with no active child nothing happens.
    if (TfrChild* c = main_.ActiveChild()) c->StopAddingMoConnector();
  }

 private:
  TfrMain& main_;
  QPointer<TfrDrawTools> window_;
};

class SymbolsAdapter : public QObject, public ISymbolsPalette {
 public:
  explicit SymbolsAdapter(TfrSymbols* palette) : palette_(palette) {}
  // Gives an empty string once the palette has been freed, so callers never touch a dangling
  // palette.
  std::u16string ChosenSymbol() const override { return palette_ ? palette_->TxtU16() : std::u16string(); }

 private:
  QPointer<TfrSymbols> palette_;
};

// "Set MO text": refreshed with the active document.
class MODataAdapter : public QObject, public IToolWindow {
 public:
  explicit MODataAdapter(TfrToolMOData* window) : window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool) override {
    if (window_) window_->SetDocument(document);
  }
  void DocumentGoing(TDocument& document) override {
    if (window_) window_->ForgetDocument(&document);
  }

 private:
  QPointer<TfrToolMOData> window_;
};

// "Fragments contributions": refreshed with the document; its "create" link runs the main
// window's "Configure molecule fragmentation" when that command is on.
class ContributionsAdapter : public QObject, public IToolWindow {
 public:
  ContributionsAdapter(TfrMain& main, TfrContributions* window) : window_(window) {
    // Captures the main window by reference; the link triggers the command only when the action
    // exists and is enabled, so a disabled command makes the link a no-op.
    window->OnConfigureFragmentation = [&main] {
      if (QAction* a = main.Action("EditConfContr1"); a && a->isEnabled()) a->trigger();
    };
  }
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool) override {
    if (window_) window_->UpdateContributions(document);
  }
  void DocumentGoing(TDocument& document) override {
    // Clears the window only when it is showing the document that is going; a window on another
    // document is left untouched.
    if (window_ && window_->Document() == &document) window_->UpdateContributions(nullptr);
  }

 private:
  QPointer<TfrContributions> window_;
};

// "MO composition": refreshed with the document; the diagrams read its state for correlation lines.
class AOContributionsAdapter : public QObject, public IToolWindow {
 public:
  explicit AOContributionsAdapter(TfrAOContributions* window) : window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool) override {
    if (window_) window_->SetDocument(document);
  }
  void DocumentGoing(TDocument& document) override {
    if (window_) window_->ForgetDocument(document);
  }

 private:
  QPointer<TfrAOContributions> window_;
};

// "Eigenvectors": the listing of the active orbital.
class DecompositionAdapter : public QObject, public IToolWindow {
 public:
  explicit DecompositionAdapter(TfrDecomposition* window) : window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool) override {
    if (window_) UpdateDecomposition(*window_, document);
  }

 private:
  QPointer<TfrDecomposition> window_;
};

// "Analyze spectrum": the spectrum of the active document and its share of the tool mode.
class SpectrumAdapter : public QObject, public IToolWindow, public ISpectrumToolTarget {
 public:
  explicit SpectrumAdapter(TfrToolSpectr* window) : window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool) override {
    // Passes the document's active MO unit, or null when there is no document, so the spectrum
    // window is always told about both together.
    if (window_) window_->SetDocument(document, document ? document->ActiveMoUnit() : nullptr, true);
  }
  void ShowFor(TDocument* document) override {
    // The base shows and raises the window; the refresh that follows makes it display the document
    // it was shown for.
    IToolWindow::ShowFor(document);  // shown and raised
    Refresh(document, true);
  }
  void DocumentGoing(TDocument& document) override {
    if (window_) window_->DetachDocument(document);
  }
  void StopEditSpectrChartText() override {
    if (window_) window_->StopEditSpectrChartText();
  }
  void StopAddingSpectrMark() override {
    if (window_) window_->StopAddingSpectrMark();
  }
  void StopAddingMoConnector() override {
    if (window_) window_->StopAddingMoConnector();
  }
  void ClearSelectionAndRepaint() override {
    if (!window_) return;
    // Drops the spectrum tools' selection only when the window has a document, then repaints
    // either way.
    if (TDocument* d = window_->Document) d->AllSpectrGraphicTools->SelectedToolComponents.Clear();
    window_->update();
  }

 private:
  QPointer<TfrToolSpectr> window_;
};

// "Configure fragmentation": modal on the active document; "Apply" refreshes the contributions.
class ConfContrAdapter : public QObject, public IToolWindow {
 public:
  ConfContrAdapter(TfrMain& main, TfrConfContr* dialog) : dialog_(dialog) {
    // Routes "Apply" through the main window so every contributions view is refreshed, not just
    // one.
    dialog->OnUpdateContributions = [&main](TDocument* d) { main.UpdateContributions(d); };
  }
  QWidget* Widget() override { return dialog_.data(); }
  void ShowFor(TDocument* document) override {
    // Without a document the command does nothing; the second argument is left null for the plain
    // command, unlike the composition report's path.
    if (dialog_ && document) dialog_->Show(document, nullptr);
  }
  TfrConfContr* Dialog() const { return dialog_.data(); }

 private:
  QPointer<TfrConfContr> dialog_;
};

// "Analyze MO compositions": made, shown modally and freed on each use.
class CompositionAnalysis : public IToolWindow {
 public:
  explicit CompositionAnalysis(TfrMain& main) : main_(main) {}
  QWidget* Widget() override { return nullptr; }
  // Not a QObject and not kept by the session: the row 24 factory makes a fresh one for each use,
  // and it lives only as long as that call needs it.
  void ExecFor(TDocument* document) override {
    if (!document) return;
    TfrMain& m = main_;
    ShowCompositionReport(document, &m, nullptr, -1, [&m](TDocument* d, TMoUnit* unit, QWidget*) {
      // Looks the fragmentation dialog up at call time; once its registration is withdrawn, or if
      // it is not a ConfContrAdapter, the request is silently dropped.
      if (auto* w = dynamic_cast<ConfContrAdapter*>(m.ToolWindow(ToolWindowId::ConfContr)); w && w->Dialog())
        w->Dialog()->Show(d, unit);
    });
  }

 private:
  TfrMain& main_;
};

// A window whose command runs `show` on the active document.
template <class W>
class CommandWindow : public QObject, public IToolWindow {
 public:
  // show_ receives the live window and the document, which may be null; each registration's lambda
  // decides what to do with a null document.
  CommandWindow(W* window, std::function<void(W&, TDocument*)> show) : window_(window), show_(std::move(show)) {}
  QWidget* Widget() override { return window_.data(); }
  void ShowFor(TDocument* document) override {
    if (window_) show_(*window_, document);
  }

 private:
  QPointer<W> window_;
  std::function<void(W&, TDocument*)> show_;
};

// The main window reaches the tool window through `adapter` for the session; the registration
// is withdrawn before the windows are freed.
template <class A>
void RegisterAdapter(StartupSession& s, ToolWindowId id, std::unique_ptr<A> adapter) {
  // Needs s.Main, so row 1 must already have run. The withdrawal lambda copies the pointer, and it
  // runs before FreeSession deletes the main window.
  s.Main->RegisterToolWindow(id, adapter.get());
  s.AtEnd.push_back([main = s.Main, id] { main->RegisterToolWindow(id, nullptr); });
  s.Keep(std::move(adapter));
}

template <class W>
void RegisterCommandWindow(StartupSession& s, ToolWindowId id, W* window, std::function<void(W&, TDocument*)> show) {
  RegisterAdapter(s, id, std::make_unique<CommandWindow<W>>(window, std::move(show)));
}

// "Analyze electronic density": its command shows it modally; closed, it keeps its plots and its
// calculation list until their document goes.
class DensityAdapter : public CommandWindow<TfrToolDensity> {
 public:
  using CommandWindow<TfrToolDensity>::CommandWindow;
  void DocumentGoing(TDocument& document) override {
    // Reaches the window through Widget(), which is null once the window is freed; qobject_cast
    // then yields null and the call is skipped.
    if (auto* w = qobject_cast<TfrToolDensity*>(Widget())) w->DocumentGoing(document);
  }
};

// "Structure": refreshed only while visible (the hub checks), placed at the main window's edge.
class StructureAdapter : public QObject, public IToolWindow {
 public:
  explicit StructureAdapter(TfrStructure* window) : window_(window) {}
  QWidget* Widget() override { return window_.data(); }
  void Refresh(TDocument* document, bool structureChanged) override {
    if (window_) window_->UpdateFromDocument(document, structureChanged);
  }
  void DocumentGoing(TDocument& document) override {
    // As with contributions, the structure is cleared only when it shows the going document, and
    // the update is treated as a structure change.
    if (window_ && window_->Document() == &document) window_->UpdateFromDocument(nullptr, true);
  }

 private:
  QPointer<TfrStructure> window_;
};

// The dialogs made at rows 3 and 16, handed to the structure window at rows 15 and 16.
QPointer<TfrProperties>& SummaryDialog() {
  // Function-local statics outlive a session. Because the dialog is parented to the main window,
  // the QPointer nulls itself when that window is deleted, so the next session starts with an
  // empty slot until row 3 runs again.
  static QPointer<TfrProperties> dialog;
  return dialog;
}
QPointer<TfrStructureNewName>& RenameDialog() {
  static QPointer<TfrStructureNewName> dialog;
  return dialog;
}

// The group dialog of row 5, handed to the fragmentation dialog of row 24.
QPointer<TfrAddNewGroupOfAtoms>& GroupDialog() {
  static QPointer<TfrAddNewGroupOfAtoms> dialog;
  return dialog;
}

// Palettes made at rows 10 and 12, handed to the draw tools at row 11.
struct PaletteSlots {
  // Filled by rows 10 and 12; row 11 reads both slots as they stand when it runs.
  QPointer<TfrSymbols> symbols;
  QPointer<TfrFTUpDownEl> electrons;
};
PaletteSlots& Palettes() {
  static PaletteSlots palettes;
  return palettes;
}

// The offscreen platform has no OpenGL: the 3D windows keep plain stand-in panels there.
bool PlatformHasOpenGL() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

// The assignment order here does not matter: rows run in the table's vector order, so row 9 runs
// before 10, 18 after 17, and so on.
void FillBuiltWindowRows(std::vector<StartupRow>& rows) {
  Row(rows, 2).Factory = [](StartupSession& s) {
    // The command ignores the document and always runs the about box.
    auto* w = new TfrAbout(s.Main, s.Main);
    w->hide();
    RegisterCommandWindow<TfrAbout>(s, ToolWindowId::About, w, [](TfrAbout& a, TDocument*) { a.ExecFor(); });
  };
  Row(rows, 3).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    auto* w = new TfrProperties(&m, &m);
    w->hide();
    SummaryDialog() = w;
    // The summary opens on the document's active MO unit; with no document the command does
    // nothing.
    RegisterCommandWindow<TfrProperties>(s, ToolWindowId::Properties, w, [](TfrProperties& p, TDocument* d) {
      if (d) p.ShowFor(d, d->ActiveMoUnit());
    });
  };
  Row(rows, 4).Factory = [](StartupSession& s) {
    auto w = std::make_unique<EnergyRangeWindow>(*s.Main);
    // Registered directly and kept by the session, with no AtEnd withdrawal queued for it.
    s.Main->RegisterToolWindow(ToolWindowId::EnergyRange, w.get());
    s.Keep(std::move(w));
  };
  Row(rows, 5).Factory = [](StartupSession& s) {
    // Not registered anywhere; its only consumer is row 24, which reads the slot.
    GroupDialog() = new TfrAddNewGroupOfAtoms(s.Main);
    GroupDialog()->hide();
  };
  Row(rows, 6).Factory = [](StartupSession& s) {
    auto w = std::make_unique<ChartOptionsWindow>(*s.Main);
    s.Main->RegisterToolWindow(ToolWindowId::ChartOptions, w.get());
    s.Keep(std::move(w));
  };
  Row(rows, 7).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    auto* w = new TfrDecomposition(&m);
    // Marked as a tool window before it is hidden, so it floats over the main window when shown.
    w->setWindowFlag(Qt::Tool, true);
    w->hide();
    RegisterAdapter(s, ToolWindowId::Decomposition, std::make_unique<DecompositionAdapter>(w));
  };
  Row(rows, 8).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    auto* w = new TfrContributions(&m, &m);
    w->PlaceAtMainWindow(&m);
    w->hide();
    RegisterAdapter(s, ToolWindowId::Contributions, std::make_unique<ContributionsAdapter>(m, w));
  };
  Row(rows, 18).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    // Turned off before the spectrum window is constructed, so its NTO pages are built with plain
    // panels on the offscreen platform.
    if (!PlatformHasOpenGL()) TNtoPage::SetUseGLPanel(false);
    auto* w = new TfrToolSpectr(&m, &m, &m, &m);
    w->hide();
    auto adapter = std::make_unique<SpectrumAdapter>(w);
    m.RegisterToolWindow(ToolWindowId::Spectrum, adapter.get());
    m.SetSpectrumToolTarget(adapter.get());
    // The hook holds a QPointer copy, so attaching a document after the spectrum window is freed
    // does nothing.
    QPointer<TfrToolSpectr> guarded(w);
    m.AttachDocument = [guarded](TDocument& d) {
      if (guarded) guarded->AttachDocument(d);
    };
    // Both the registration and the tool target are withdrawn together, before the windows go.
    s.AtEnd.push_back([main = s.Main] {
      main->RegisterToolWindow(ToolWindowId::Spectrum, nullptr);
      main->SetSpectrumToolTarget(nullptr);
    });
    s.Keep(std::move(adapter));
  };
  Row(rows, 10).Factory = [](StartupSession& s) {
    // Parented to the main window, which frees it; the slot lets row 11 hand it to the draw tools.
    Palettes().symbols = new TfrSymbols(s.Main);
    auto adapter = std::make_unique<SymbolsAdapter>(Palettes().symbols);
    s.Main->SetSymbolsPalette(adapter.get());
    s.Keep(std::move(adapter));
    s.AtEnd.push_back([main = s.Main] { main->SetSymbolsPalette(nullptr); });
  };
  Row(rows, 11).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    // On a first run the electrons slot is still empty here, because row 12 fills it only after
    // this row.
    auto* w = new TfrDrawTools(&m, Palettes().symbols, Palettes().electrons, nullptr, &m, &m);
    auto adapter = std::make_unique<DrawToolsAdapter>(m, w);
    // The adapter is both the window's host and the main window's palette, so the teardown clears
    // all three links; the host is reset only if the window still exists.
    w->SetHost(adapter.get());
    w->hide();
    m.RegisterToolWindow(ToolWindowId::DrawTools, adapter.get());
    m.SetDrawToolsPalette(adapter.get());
    s.AtEnd.push_back([main = s.Main, w = QPointer<TfrDrawTools>(w)] {
      main->SetDrawToolsPalette(nullptr);
      main->RegisterToolWindow(ToolWindowId::DrawTools, nullptr);
      if (w) w->SetHost(nullptr);
    });
    s.Keep(std::move(adapter));
  };
  // The electron palette goes with the draw tools, which made it with themselves.
  Row(rows, 12).Factory = [](StartupSession& s) {
    // Prefers the electron palette the draw tools made for themselves, found through the
    // registration from row 11.
    if (auto* adapter = s.Main->ToolWindow(ToolWindowId::DrawTools))
      if (auto* w = qobject_cast<TfrDrawTools*>(adapter->Widget())) Palettes().electrons = w->Electrons();
    // A separate palette is made only when the draw tools supplied none.
    if (!Palettes().electrons) Palettes().electrons = new TfrFTUpDownEl(s.Main);
  };
  Row(rows, 13).Factory = [](StartupSession& s) {
    auto* w = new TfrDocumentProperties(s.Main, s.Main);
    w->hide();
    RegisterCommandWindow<TfrDocumentProperties>(s, ToolWindowId::DocumentProperties, w,
                                                 [](TfrDocumentProperties& p, TDocument* d) {
                                                   if (d) p.ShowFromDocument(d);
                                                 });
  };
  Row(rows, 14).Factory = [](StartupSession& s) {
    auto* w = new TfrZoom(s.Main, s.Main);
    w->hide();
    RegisterCommandWindow<TfrZoom>(s, ToolWindowId::Zoom, w, [](TfrZoom& z, TDocument*) { z.show(); });
  };
  Row(rows, 15).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    auto* w = new TfrStructure(&m, &m);
    w->PlaceAtMainWindow(&m);
    w->hide();
    // Gets row 3's summary dialog, or null when row 3 made none.
    w->SetSummaryWindow(SummaryDialog().data());
    // Both callbacks capture the main window by reference, so tool-window refreshes and spectrum
    // requests go through the hub rather than directly to other windows.
    w->OnUpdateToolWinds = [&m](TDocument* d, bool structureChanged) { m.UpdateToolWinds(d, structureChanged); };
    w->OnShowSpectrum = [&m](TDocument* d) {
      if (IToolWindow* spectrum = m.ToolWindow(ToolWindowId::Spectrum)) spectrum->ShowFor(d);
    };
    RegisterAdapter(s, ToolWindowId::Structure, std::make_unique<StructureAdapter>(w));
  };
  Row(rows, 16).Factory = [](StartupSession& s) {
    RenameDialog() = new TfrStructureNewName(s.Main);
    RenameDialog()->hide();
    // The rename dialog reaches the structure window only if row 15 registered one of the expected
    // type.
    if (auto* adapter = s.Main->ToolWindow(ToolWindowId::Structure))
      if (auto* structure = qobject_cast<TfrStructure*>(adapter->Widget()))
        structure->SetRenameDialog(RenameDialog().data());
  };
  Row(rows, 17).Factory = [](StartupSession& s) {
    auto* w = new TfrToolPopulations(s.Main);
    w->hide();
    RegisterCommandWindow<TfrToolPopulations>(s, ToolWindowId::Populations, w,
                                              [](TfrToolPopulations& p, TDocument* d) {
                                                if (d) p.Show(d);
                                              });
  };
  Row(rows, 19).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    auto* w = new TfrToolMOData(&m, &m, &m);
    w->hide();
    RegisterAdapter(s, ToolWindowId::MOData, std::make_unique<MODataAdapter>(w));
  };
  Row(rows, 24).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    // Uses row 5's group dialog, or null if that row made none.
    auto* dialog = new TfrConfContr(GroupDialog().data(), &m);
    dialog->hide();
    auto adapter = std::make_unique<ConfContrAdapter>(m, dialog);
    m.RegisterToolWindow(ToolWindowId::ConfContr, adapter.get());
    // The factory runs once per use, making a fresh CompositionAnalysis bound to the main window
    // passed in; teardown resets it to null.
    m.SetAOPopulationsInEachMOFactory(
        [](TfrMain& main) -> std::unique_ptr<IToolWindow> { return std::make_unique<CompositionAnalysis>(main); });
    s.AtEnd.push_back([main = s.Main] {
      main->RegisterToolWindow(ToolWindowId::ConfContr, nullptr);
      main->SetAOPopulationsInEachMOFactory(nullptr);
    });
    s.Keep(std::move(adapter));
  };
  Row(rows, 30).Factory = [](StartupSession& s) {
    auto* w = new TfrToolAnalyzeBonds(s.Main);
    w->hide();
    RegisterCommandWindow<TfrToolAnalyzeBonds>(s, ToolWindowId::AnalyzeBonds, w,
                                               [](TfrToolAnalyzeBonds& b, TDocument* d) {
                                                 if (d) b.Show(d);
                                               });
  };
  // Made hidden under the main window, which frees it; nothing is registered for it.
  Row(rows, 31).Factory = [](StartupSession& s) { (new TfrToolAddBondBetweenFragments(s.Main))->hide(); };
  Row(rows, 9).Factory = [](StartupSession& s) {
    TfrMain& m = *s.Main;
    // Set before the window is made, as row 18 does for its NTO pages.
    if (!PlatformHasOpenGL()) TfrAOContributions::SetUseGLPanel(false);
    auto* w = new TfrAOContributions(&m, &m);
    w->hide();
    RegisterAdapter(s, ToolWindowId::AOContributions, std::make_unique<AOContributionsAdapter>(w));
  };
  Row(rows, 23).Factory = [](StartupSession& s) {
    // GL panels are installed only when the platform has OpenGL; otherwise the density window
    // keeps its plain panels.
    if (PlatformHasOpenGL()) InstallDensityGLPanels();
    TfrToolDensity& w = DensityWindow(s.Main);
    w.hide();
    RegisterAdapter(s, ToolWindowId::Density,
                    std::make_unique<DensityAdapter>(&w, [main = s.Main](TfrToolDensity&, TDocument* d) {
                      if (d) ShowDensityWindow(main, d);
                    }));
  };
  Row(rows, 27).Factory = [](StartupSession& s) {
    // Made and hidden once with the main window as parent, and never registered.
    auto* w = new TfrTToolWnd(s.Main, s.Main);  // the base of the tool windows, never shown
    w->hide();
  };
}

}  // namespace zt
