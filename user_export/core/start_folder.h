#pragma once
// Where the window's save and folder dialogs open.

#include <QString>

namespace user_export {

// The folder last chosen in either dialog during this run; at first the user's documents
// folder, not the program's working folder, which is wherever it was started from.
class StartFolder {
public:
    QString path() const;
    void remember(const QString& folder);

private:
    QString last_;
};

}  // namespace user_export
