#pragma once

#include <QDialog>

#include <string>

#include "ui/Kobetu.h"

class QLabel;
class QListWidget;
class QPushButton;
class WebPages;

// The learning dialog: the diseases of the patient on display and "学習不要". Double-clicking a
// disease stores the link between the item and that disease; "学習不要" stores the item as one
// that needs no disease. The view is then refreshed and the dialog closes.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(ViewHost& host, const WebPages& web, QWidget* parent = nullptr);

    // Set by the view's double-click handlers before each showing, kept between showings.
    std::string StudyKey;         // item code + kind tag
    std::string StudyItemName;    // Shift_JIS, as the view shows it
    std::string StudyDiseaseName; // the disease chosen last, UTF-8

    void SetLabel(const std::string& sjisCaption);
    // Fills the list and shows the dialog modally.
    void PrintF3();

    // Handlers.
    void ListBox1Click(); // wired to the double-click
    void Button1Click();  // 閉じる
    void Button2Click();  // WEB検索

private:
    ViewHost& host_;
    const WebPages& web_;
    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Button1;
    QPushButton* Button2;
};
