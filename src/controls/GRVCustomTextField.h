#pragma once

#include <QLineEdit>

// A text field whose text always sits on white.
class GRVCustomTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit GRVCustomTextField(QWidget *parent = nullptr);
};
