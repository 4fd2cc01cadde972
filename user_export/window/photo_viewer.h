#pragma once
// The modal window that shows one photo, shrunk to fit 900 × 700.

#include <QDialog>
#include <QImage>
#include <QPixmap>

namespace user_export {

class PhotoViewer : public QDialog {
    Q_OBJECT

public:
    PhotoViewer(QWidget* owner, const QImage& image, const QString& file_name);

    QPixmap _photo;  // released with the viewer

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace user_export
