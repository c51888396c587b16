#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class TextField;
}

enum class TextFieldEvent
{
    Text_Change = 0,
    Input_finish = 1,
};

// Listener of the lists' search field.
class VxTextFieldDelegate
{
public:
    virtual ~VxTextFieldDelegate() = default;
    // The text is absent when the field is empty.
    virtual void textFieldChanged(TextFieldEvent event, const std::optional<std::string>& text) = 0;
};

// The lists' search field: a rounded dark field with a search icon. Reports each change of its
// text (once per distinct text) and the end of editing; Return ends editing. Main thread only.
class QueryTextField : public ui::View
{
public:
    explicit QueryTextField(const ui::Rect& frame);

    void setupViews() override;
    void setPlaceholder(const std::string& text);
    // Sets the text as if typed: a change is reported.
    void setText(const std::string& text);
    const std::string& text() const;

    std::weak_ptr<VxTextFieldDelegate> delegate;
    std::shared_ptr<ui::TextField> textField;

private:
    void textChanged();
    void editingEnded();
    std::optional<std::string> lastReported;
};
