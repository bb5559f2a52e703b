#pragma once
// An IPv4-address field in four parts, behaving like the platform's address
// control: typing moves on to the next part after three digits or a dot,
// Backspace at the start of a part goes back to the previous one, a digit
// typed into a part that shows 0 replaces the 0, a part over 255 becomes 255,
// a blank part reads as 0, and the whole field can be blank.

#include <QFrame>
#include <QLineEdit>
#include <array>

#include "common/Octets.h"

class QLabel;

namespace common::qt {

class Ipv4Edit;

/// One of the four parts; it hands navigation keys to its owner.
class OctetField final : public QLineEdit {
    Q_OBJECT
public:
    OctetField(Ipv4Edit& owner, int part, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Ipv4Edit& m_owner;
    int m_part;
};

class Ipv4Edit final : public QFrame {
    Q_OBJECT
public:
    explicit Ipv4Edit(QWidget* parent = nullptr);

    void setAddress(const common::Ipv4& address);
    /// Blanks all four parts.
    void clear();
    /// The four parts, a blank one as 0.
    common::Ipv4 address() const;
    /// True when every part is blank.
    bool isBlank() const;
    /// Names the field (and each of its parts, which take the focus) after
    /// its label, for screen readers: "IP Address :" names it "IP Address".
    void takeNameFrom(const QLabel& label);

    QLineEdit* part(int index) const { return m_parts[static_cast<std::size_t>(index)]; }

    /// Room for "255.255.255.255" with the style's margins around each part.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class OctetField;
    void focusPart(int index, bool selectAll, bool cursorAtEnd);
    /// A part's text after typing: clamped to 255, then on to the next part
    /// when it is full.
    void partEdited(int index);
    void layoutParts();
    void updateBackground();

    std::array<OctetField*, 4> m_parts{};
    std::array<QLabel*, 3> m_dots{};
};

}  // namespace common::qt
