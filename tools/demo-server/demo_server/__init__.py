"""The Telvora demo IPTV server; `tools/demo-server/serve` starts it."""
