/*
 * Carries a login form and the outcome of its attempt from one screen to the next. keepDraft comes
 * before the attempt; when an operation ends, finished reads the active source's state and either
 * stores the error sentence or clears both draft and sentence. takeFailure then hands the sentence
 * out.
 */
#include "state/local/SignInAttemptNotifier.h"

#include "state/local/ActiveSourceNotifier.h"
#include "state/core/ErrorText.h"

SignInAttemptNotifier::SignInAttemptNotifier(ActiveSourceNotifier &activeSource, QObject *parent)
    : QObject(parent), m_activeSource(activeSource)
{
    connect(&activeSource, &ActiveSourceNotifier::operationFinished, this,
            [this](const QString &operation, const QString &) { finished(operation); });
}

void SignInAttemptNotifier::keepDraft(const QVariantMap &draft)
{
    m_draft = draft;
    m_failure.clear();
    Q_EMIT changed();
}

void SignInAttemptNotifier::forgetDraft()
{
    if (m_draft.isEmpty())
        return;
    m_draft.clear();
    Q_EMIT changed();
}

QString SignInAttemptNotifier::takeFailure()
{
    QString failure;
    // The swap empties the member before changed goes out, so a listener that reads failure finds
    // none left.
    failure.swap(m_failure);
    if (!failure.isEmpty())
        Q_EMIT changed();
    return failure;
}

void SignInAttemptNotifier::finished(const QString &operation)
{
    if (operation != QLatin1String("login") && operation != QLatin1String("switch"))
        return;
    // Sign-in and switch never fail towards their caller: the outcome is the state they leave.
    const auto &state = m_activeSource.state();
    if (state.hasError()) {
        // The draft stays here, so that the next form can be filled from it.
        m_failure = signInErrorText(state.error());
        Q_EMIT changed();
        Q_EMIT failed(m_failure);
        return;
    }
    m_draft.clear();
    m_failure.clear();
    Q_EMIT changed();
}
