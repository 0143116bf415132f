#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace perennia {

// The one-line prompt: per prompt a label and a text box of at most 255 characters, pre-filled and
// selected; "OK" (the default) and "Cancel".
class PromptDialog : public QDialog
{
    Q_OBJECT

public:
    // Throws std::invalid_argument for an empty prompt list or fewer values than prompts.
    PromptDialog(const std::string &aTitle, const std::vector<std::string> &aPrompts,
                 const std::vector<std::string> &aValues, QWidget *aParent = nullptr);

    std::vector<std::string> Values() const;
    QLineEdit *Box(int aIndex) const { return boxes_.at(static_cast<size_t>(aIndex)); }

    // Shows the dialog modally; the boxes' texts in order after OK, nullopt after Cancel.
    static std::optional<std::vector<std::string>> Ask(const std::string &aTitle,
                                                       const std::vector<std::string> &aPrompts,
                                                       const std::vector<std::string> &aValues,
                                                       QWidget *aParent = nullptr);

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    std::vector<QLineEdit *> boxes_;
};

} // namespace perennia
