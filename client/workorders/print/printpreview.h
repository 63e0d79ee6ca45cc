#pragma once

#include "workorders/print/printpages.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

// The pages of the customer copy as they print, one under another, scaled to the widget's
// width (at most a sheet's). Changes are laid out after a short pause and on a worker, so
// typing in the editor never waits for the preview.
class PrintPreview : public QWidget
{
    Q_OBJECT
public:
    explicit PrintPreview(std::function<PrintData()> data, QWidget* parent = nullptr);

    // Lays the pages out again after the pause; calls meanwhile restart it.
    void schedule();
    // Lays out at once (tests, and the first showing).
    void refreshNow();

    const QList<LaidPage>& pages() const { return m_pages; }
    // Page `index` as shown, or a null image before the first layout.
    QImage pageImage(int index) const { return m_images.value(index); }
    // The width in device pixels the pages are drawn at.
    int pageWidth() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A new layout is showing.
    void laidOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kGap = 16;
    double pageHeightAt(int width) const;
    int shownWidth() const;
    void relayout();

    std::function<PrintData()> m_data;
    QTimer m_pause;
    QList<LaidPage> m_pages;
    QList<QImage> m_images;
    int m_generation = 0;
    bool m_stale = true;
};
