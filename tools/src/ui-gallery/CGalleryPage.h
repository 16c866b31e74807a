#pragma once
// A page of the gallery's property sheet: a few controls that mark the page
// modified, so Apply can be tried.

#include "platform/ui/CPropertyPage.h"

class CGalleryPage : public QEL::UI::CPropertyPage {
    Q_OBJECT
public:
    explicit CGalleryPage(const std::string& captionKey, QWidget* parent = nullptr);

    void OnInitPage() override;
    bool OnApply() override;
};
