// The Qt Widgets headers most window units include, beside Qt Core's; made
// by glintpage_urllist.
#include "qtcore.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
