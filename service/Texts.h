// The relay client's user texts, in one place: the code and its tests name these constants.
// A text with %1, %2 is a template that takes its values in that order (QString::arg).
#pragma once

#include <QString>

namespace Texts::Service {

// The relay's transport and replies.
inline const QString timedOut = QStringLiteral("请求超时，中继服务长时间没有响应。");
inline const QString malformed = QStringLiteral("服务响应格式异常");
inline const QString streamIncomplete = QStringLiteral("未收到完整的 Responses 流，请更换模型。");
inline const QString probeFailed =
    QStringLiteral("线路测试失败（HTTP %1），请检查模型、余额和 Responses 支持。");

// Refusals of the relay's base URL.
inline const QString baseMissing = QStringLiteral("未设置中继服务地址。");
inline const QString baseUnparsable = QStringLiteral("中继服务地址无法解析为网址。");
inline const QString baseScheme =
    QStringLiteral("中继服务地址必须以 https:// 开头（本机服务可用 http://127.0.0.1）。");
inline const QString baseNoHost = QStringLiteral("中继服务地址缺少主机名。");
inline const QString baseCredentials = QStringLiteral("中继服务地址不能包含用户名或密码。");
inline const QString baseHttpHost =
    QStringLiteral("使用 http 时，中继服务地址的主机只能是 127.0.0.1。");
inline const QString baseQuery = QStringLiteral("中继服务地址不能包含查询部分（“?”）。");
inline const QString baseFragment = QStringLiteral("中继服务地址不能包含片段（“#”）。");
inline const QString basePath = QStringLiteral("中继服务地址不能包含路径，末尾也不能有“/”。");

// The line doctor's network checks: names and pieces.
inline const QString noSubject = QStringLiteral("（无）");
inline const QString proxyKind = QStringLiteral(" 代理 ");
inline const QString proxyPrefix = QStringLiteral("代理 ");
inline const QString throughPrefix = QStringLiteral("通过 ");
inline const QString listSeparator = QStringLiteral("、");
inline const QString issuerUnknown = QStringLiteral("签发者未知");
inline const QString issuerPrefix = QStringLiteral("签发者 ");
inline const QString issuerLabel = QStringLiteral("签发者：");
inline const QString protocolLabel = QStringLiteral("协议：");

// Resolving the relay's name.
inline const QString resolvedByProxy = QStringLiteral("经 %1 访问，中继服务的域名由代理解析。");
inline const QString isAddress = QStringLiteral("%1 是 IP 地址，无需解析。");
inline const QString resolveTimeout = QStringLiteral("解析 %1 超时：请检查网络或 DNS 设置。");
inline const QString checkProxy = QStringLiteral("请检查代理设置。");
inline const QString checkDns = QStringLiteral("请检查网络或 DNS 设置。");
inline const QString unresolved = QStringLiteral("无法解析 %1：%2");
inline const QString resolved = QStringLiteral("%1 解析为 %2。");
inline const QString proxyResolves = QStringLiteral("中继服务的域名由代理解析。");

// Connecting.
inline const QString connectedVia = QStringLiteral("已%1连接 %2。");
inline const QString connected = QStringLiteral("已连接 %1（%2）。");
inline const QString connectTimeout =
    QStringLiteral("%1连接 %2 超时：请检查网络、防火墙或代理设置。");
inline const QString proxyRefused = QStringLiteral("%1 拒绝连接：请检查代理是否在运行。");
inline const QString proxyLogin = QStringLiteral("%1 要求登录：请检查代理的账号设置。");
inline const QString proxyFailed =
    QStringLiteral("%1 未能连接 %2：请检查代理设置，或换用其他线路。");
inline const QString refused =
    QStringLiteral("%1 拒绝连接：中继服务未在该端口运行，请检查网络或联系服务提供方。");
inline const QString unreachable = QStringLiteral("无法连接 %1（%2）：请检查网络设置。");

// TLS.
inline const QString plainHttp = QStringLiteral("本机 http 服务，不使用 TLS。");
inline const QString certificate = QStringLiteral("证书主题 %1，有效期至 %2。");
inline const QString certExpired = QStringLiteral("证书已于 %1 过期：请联系服务提供方。");
inline const QString certNotYet =
    QStringLiteral("证书 %1 起才生效：请检查本机时间，或联系服务提供方。");
inline const QString certMismatch =
    QStringLiteral("证书不属于 %1（证书主题 %2）：请检查中继服务地址，或联系服务提供方。");
inline const QString certRevoked = QStringLiteral("证书已被吊销：请联系服务提供方。");
inline const QString certUntrusted = QStringLiteral(
    "证书的签发者不受信任（%1）：请联系服务提供方；使用代理时，请检查代理是否替换了证书。");
inline const QString certInvalid = QStringLiteral("证书无效（%1）：请联系服务提供方。");
inline const QString handshakeFailed = QStringLiteral("TLS 握手失败：请联系服务提供方。");
inline const QString handshakeTimeout =
    QStringLiteral("TLS 握手超时：请检查网络或代理设置，或联系服务提供方。");
inline const QString handshakeFailedWith =
    QStringLiteral("TLS 握手失败（%1）：请检查中继服务地址，或联系服务提供方。");

} // namespace Texts::Service
