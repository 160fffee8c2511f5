// The notices of failures.
#include "session/Failure.h"

#include "service/Gateway.h"
#include "service/Issue.h"

namespace {

const QString refused = QStringLiteral("连接不到本机服务，请先启动 Lumora 服务。");

} // namespace

QString describe(std::exception_ptr failure, bool plain)
{
    try {
        std::rethrow_exception(failure);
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
        return QStringLiteral("未知错误。");
    }
}
