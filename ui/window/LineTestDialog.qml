// The confirmation before a line test: one short request goes to the upstream model and is
// billed at the normal price. "发送请求" runs the test; either answer closes the dialog.
import QtQuick
import Lumora

Alert {
    signal send

    function show() {
        ask("测试当前模型？", "将向上游发送一次简短请求，按正常价格结算。", ["发送请求", "取消"])
    }

    onAnswered: index => {
        if (index === 0)
            send()
    }
}
