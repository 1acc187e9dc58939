"""balvira-cli.exe under Wine against Linux-side peers: a scale on a pseudo-terminal that the
Wine prefix maps to a COM port, and scales on loopback TCP sockets; balvira-sim.exe under Wine
read from the Linux side and by balvira-cli.exe.

Run by ctest: cli_peers.py <wine> <balvira-cli.exe> [unittest arguments]; WINEPREFIX names
the prefix whose dosdevices receive the COM links, BALVIRA_SIM the simulator's .exe.
cli_peers.py --peers <command...> runs a command (a Windows test program under Wine) with
loopback TCP scales it can reach."""
import os
import queue
import select
import socket
import struct
import subprocess
import sys
import threading
import time
import tty
import unittest

WINE = CLI = None
ENQ, STX, ETX, ACK = b"\x05", b"\x02", b"\x03", b"\x06"
PESO_125 = STX + b"00125" + ETX
LIMITE_S = 60  # generous: the first program Wine starts in a prefix may take seconds


def executa_cli(*args):
    """Runs balvira-cli.exe to its end: (exit status, stdout, stderr), line ends as Linux's."""
    r = subprocess.run([WINE, CLI, *args], capture_output=True, timeout=LIMITE_S)
    texto = lambda b: b.decode("utf-8").replace("\r\n", "\n")
    return r.returncode, texto(r.stdout), texto(r.stderr)


class BalancaNoPty:
    """A scale behind the master side of a pseudo-terminal: answers `pergunta` with
    `resposta` (none when empty) and keeps every byte it received."""

    def __init__(self, pergunta, resposta):
        self.pergunta, self.resposta = pergunta, resposta
        self.recebido = b""
        self.mestre, escravo = os.openpty()
        tty.setraw(escravo)  # no echo nor line editing before the program sets the line
        self.escravo = escravo
        self.caminho = os.ttyname(escravo)
        self.parar = False
        self.linha = threading.Thread(target=self._atende, daemon=True)
        self.linha.start()

    def _atende(self):
        pendente = b""
        while not self.parar:
            prontos, _, _ = select.select([self.mestre], [], [], 0.05)
            if not prontos:
                continue
            try:
                dados = os.read(self.mestre, 4096)
            except OSError:
                return
            self.recebido += dados
            pendente += dados
            while self.pergunta in pendente:
                pendente = pendente.split(self.pergunta, 1)[1]
                if self.resposta:
                    os.write(self.mestre, self.resposta)

    def fecha(self):
        self.parar = True
        self.linha.join(5)
        os.close(self.mestre)
        os.close(self.escravo)


class PortaCom:
    """COM<n> of the Wine prefix pointing at a device; removed afterwards."""

    def __init__(self, numero, alvo):
        self.nome = "COM%d" % numero
        self.ligacao = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % numero)
        if os.path.lexists(self.ligacao):
            os.unlink(self.ligacao)
        os.symlink(alvo, self.ligacao)

    def remove(self):
        os.unlink(self.ligacao)


class SerialSobWine(unittest.TestCase):
    """The Windows serial port class on a COM port that Wine backs with a pty."""

    def balanca(self, numero, pergunta, resposta):
        b = BalancaNoPty(pergunta, resposta)
        self.addCleanup(b.fecha)
        porta = PortaCom(numero, b.caminho)
        self.addCleanup(porta.remove)
        return b, porta.nome

    def test_leitura_de_um_peso(self):
        casos = [  # answer, line, exit status
            (PESO_125, "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3", 0),
            (STX + b"IIIII" + ETX, "Peso: -1,000 | Peso Instavel ! Tente Nova Leitura | Resposta: #2 I I I I I #3", 1),
            (b"", "Peso: -9,000", 1),  # a silent scale: the read times out
        ]
        for numero, (resposta, linha, status) in enumerate(casos, start=61):
            with self.subTest(linha=linha):
                balanca, com = self.balanca(numero, ENQ, resposta)
                r = executa_cli("read", "--model", "balFilizola", "--port", com, "--timeout", "1500",
                                "--decimal-separator", ",")
                self.assertEqual(r, (status, linha + "\n", ""))
                # The purge when the port opens and before each request drops input only: every
                # request the program wrote reaches the scale whole (an unstable weight is
                # asked again).
                self.assertTrue(balanca.recebido)
                self.assertEqual(balanca.recebido, ENQ * len(balanca.recebido))

    def test_preco_escrito_chega_inteiro(self):
        quadro = STX + b"001234" + ETX  # 12,34 in hundredths
        balanca, com = self.balanca(64, quadro, ACK)
        r = executa_cli("price", "--model", "balToledo", "--price", "12,34", "--port", com, "--timeout", "2000")
        self.assertEqual(r, (0, "Preço/Kg enviado com sucesso\n", ""))
        self.assertEqual(balanca.recebido, quadro)

    def test_porta_sem_dispositivo(self):
        status, saida, erros = executa_cli("read", "--model", "balFilizola", "--port", "COM65")
        self.assertEqual((status, saida), (3, ""))
        self.assertIn("COM65", erros)


class BalancaTcp:
    """A scale on a loopback TCP port, in modes: "answers" (the weight for each request),
    "silent" (reads, never answers) or "reset" (aborts the connection on the request). It
    serves one connection after another."""

    def __init__(self, modo):
        self.modo = modo
        self.recebido = b""
        self.servidor = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.servidor.bind(("127.0.0.1", 0))
        self.servidor.listen(4)
        self.porta = self.servidor.getsockname()[1]
        self.linha = threading.Thread(target=self._atende, daemon=True)
        self.linha.start()

    def _atende(self):
        while True:
            try:
                conexao, _ = self.servidor.accept()
            except OSError:
                return
            self._conversa(conexao)

    def _conversa(self, conexao):
        with conexao:
            conexao.settimeout(LIMITE_S)
            while True:
                try:
                    dados = conexao.recv(4096)
                except OSError:
                    return
                if not dados:
                    return
                self.recebido += dados
                if ENQ not in dados:
                    continue
                if self.modo == "answers":
                    conexao.sendall(PESO_125)
                elif self.modo == "reset":
                    conexao.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return

    def fecha(self):
        try:
            self.servidor.shutdown(socket.SHUT_RDWR)  # wakes the accept
        except OSError:
            pass
        self.servidor.close()
        self.linha.join(5)


class SocketsSobWine(unittest.TestCase):
    """The Winsock socket classes and the TCP back end against Linux loopback peers."""

    def balanca(self, modo):
        b = BalancaTcp(modo)
        self.addCleanup(b.fecha)
        return b

    def le(self, porta, timeout="1500"):
        return executa_cli("read", "--model", "balFilizola", "--port", "TCP:127.0.0.1:%d" % porta,
                           "--timeout", timeout, "--decimal-separator", ",")

    def test_leitura_pela_rede(self):
        b = self.balanca("answers")
        self.assertEqual(self.le(b.porta), (0, "Peso: 0,125 | Leitura OK ! | Resposta: #2 0 0 1 2 5 #3\n", ""))
        self.assertEqual(b.recebido, ENQ)

    def test_porta_recusada(self):
        fechado = socket.socket()
        fechado.bind(("127.0.0.1", 0))
        porta = fechado.getsockname()[1]
        fechado.close()  # bound, never listening: a connect is refused
        status, saida, erros = self.le(porta)
        self.assertEqual((status, saida), (3, ""))
        self.assertIn("10061", erros)

    def test_balanca_muda_esgota_o_tempo(self):
        b = self.balanca("silent")
        inicio = time.monotonic()
        self.assertEqual(self.le(b.porta, "800"), (1, "Peso: -9,000\n", ""))
        self.assertGreaterEqual(time.monotonic() - inicio, 0.8)
        self.assertEqual(b.recebido, ENQ)


class Simulador:
    """balvira-sim.exe under Wine, its standard input not a console; the lines it prints are
    read as they come. Killed at the end (under Wine no Ctrl+C reaches it)."""

    def __init__(self, *args):
        self.processo = subprocess.Popen([WINE, os.environ["BALVIRA_SIM"], *args], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.linhas = queue.Queue()
        threading.Thread(target=self._le, daemon=True).start()

    def _le(self):
        for linha in self.processo.stdout:
            self.linhas.put(linha.decode("utf-8").rstrip("\r\n"))

    def espera(self, prefixo):
        """The rest of the next printed line that starts with `prefixo`; fails after LIMITE_S."""
        fim = time.monotonic() + LIMITE_S
        while True:
            linha = self.linhas.get(timeout=max(0.0, fim - time.monotonic()))
            if linha.startswith(prefixo):
                return linha[len(prefixo):]

    def fecha(self):
        self.processo.kill()
        self.processo.wait(LIMITE_S)


def le_quadro(mestre, fim):
    """Bytes from the master side of a pty up to and including `fim`, within LIMITE_S."""
    recebido = b""
    limite = time.monotonic() + LIMITE_S
    while fim not in recebido and time.monotonic() < limite:
        prontos, _, _ = select.select([mestre], [], [], 0.1)
        if prontos:
            recebido += os.read(mestre, 4096)
    return recebido


class SimuladorSobWine(unittest.TestCase):
    """balvira-sim.exe on a COM port that Wine backs with a pty, and on TCP."""

    def simulador(self, *args):
        sim = Simulador(*args)
        self.addCleanup(sim.fecha)
        return sim

    def test_serial_respondida_do_lado_linux(self):
        mestre, escravo = os.openpty()
        tty.setraw(escravo)
        self.addCleanup(os.close, mestre)
        self.addCleanup(os.close, escravo)
        porta = PortaCom(66, os.ttyname(escravo))
        self.addCleanup(porta.remove)
        sim = self.simulador("--serial", porta.nome, "--model", "balFilizola", "--weight", "1.25", "--quiet")
        self.assertEqual(sim.espera("serial "), porta.nome)
        for _ in range(2):  # each request answered with the frame of the weight
            os.write(mestre, ENQ)
            self.assertEqual(le_quadro(mestre, ETX), STX + b"01250" + ETX)

    def test_tcp_lida_pelo_balvira_cli(self):
        sim = self.simulador("--tcp", "127.0.0.1:0", "--model", "balFilizola", "--weight", "2.5")
        endereco = sim.espera("tcp ")
        self.assertRegex(endereco, r"^127\.0\.0\.1:[1-9][0-9]*$")
        r = executa_cli("read", "--model", "balFilizola", "--port", "TCP:" + endereco, "--timeout", "3000",
                        "--decimal-separator", ",")
        self.assertEqual(r, (0, "Peso: 2,500 | Leitura OK ! | Resposta: #2 0 2 5 0 0 #3\n", ""))
        self.assertRegex(sim.espera("conectado "), r"^127\.0\.0\.1:[0-9]+$")
        sim.espera("desconectado")

    def test_pty_so_no_linux(self):
        for args in (["--pty"], ["--model", "balToledo"]):  # the pty is the default transport
            with self.subTest(args=args):
                r = subprocess.run([WINE, os.environ["BALVIRA_SIM"], *args], stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=LIMITE_S)
                self.assertEqual((r.returncode, r.stdout), (2, b""))
                self.assertIn("--pty só existe no Linux", r.stderr.decode("utf-8"))


def com_balancas_tcp(comando):
    """Runs `comando` with one loopback scale of each mode and a refusing port, their ports in
    BALVIRA_PEER_<MODE>; answers its exit status."""
    balancas = {modo: BalancaTcp(modo) for modo in ("answers", "silent", "reset")}
    fechado = socket.socket()
    fechado.bind(("127.0.0.1", 0))  # bound, never listening: a connect is refused
    ambiente = dict(os.environ, BALVIRA_PEER_CLOSED=str(fechado.getsockname()[1]))
    for modo, b in balancas.items():
        ambiente["BALVIRA_PEER_" + modo.upper()] = str(b.porta)
    try:
        return subprocess.run(comando, env=ambiente, timeout=LIMITE_S * 5).returncode
    finally:
        fechado.close()
        for b in balancas.values():
            b.fecha()


if __name__ == "__main__":
    if sys.argv[1] == "--peers":
        sys.exit(com_balancas_tcp(sys.argv[2:]))
    WINE, CLI = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
