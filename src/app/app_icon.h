#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace budtick::app {

// An icon drawn from one PNG file per size, `pattern` holding "%1" for the size in pixels. Each
// size is read when it is asked for and not kept: the window system holds its own copy of a
// window's icon, and seven decoded sizes would stay in memory for nothing (about 360 KB).
[[nodiscard]] QIcon sizedFilesIcon(const QString& pattern, const QList<int>& sizes);

// A PNG file read as PNG and nothing else, scaled to `size` when one is given: asked what a file
// might be, Qt's reader loads every image plugin there is.
[[nodiscard]] QImage readPng(const QString& path, QSize size = {});

}  // namespace budtick::app
