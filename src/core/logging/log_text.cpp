#include "core/logging/log_text.h"

#include "core/logging/log_redaction.h"

namespace velmo::core {

QString logSafe(QStringView quoted, qsizetype limit) {
    // Secrets are hidden before the cut, which could leave the start of one unrecognised.
    const QString redacted = redactForLog(quoted.toString());
    const QStringView text = redacted;
    const bool cut = text.size() > limit;
    QStringView kept = cut ? text.first(limit) : text;
    if (cut && !kept.isEmpty() && kept.back().isHighSurrogate()) {
        kept.chop(1);  // never half a character
    }
    QString out;
    out.reserve(kept.size() + 1);
    for (const QChar c : kept) {
        // Line breaks, escapes, bidirectional and other invisible controls.
        const auto category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format ||
                             category == QChar::Separator_Line ||
                             category == QChar::Separator_Paragraph;
        out += control ? QChar(u'?') : c;
    }
    if (cut) {
        out += QChar(u'…');
    }
    return out;
}

}  // namespace velmo::core
