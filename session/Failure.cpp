// The notices of failures.
#include "session/Failure.h"
#include "session/Texts.h"

#include "service/Gateway.h"
#include "service/Issue.h"

#include <utility>

namespace {

const QString refused = Texts::Session::refused;

} // namespace

QString describe(std::exception_ptr failure, bool plain)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const Issue &issue) {
        return issue.text;
    } catch (const TransportError &error) {
        if (!plain && error.code == QNetworkReply::ConnectionRefusedError) return refused;
        return error.text;
    } catch (const DecodeError &error) {
        return error.text;
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return Texts::Session::unknownError;
    }
}
