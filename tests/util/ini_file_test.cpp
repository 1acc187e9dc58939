/*
 * Tests IniFile parsing, lookup, editing, encodings and byte preservation, then
 * GravaArquivoAtomico. DeBytes parses, Le looks up, Grava edits in place, and Serializa must
 * return untouched bytes exactly. Cp1252 and UTF-16 LE files keep their encoding. Random garbage
 * and a 10 MB file must round-trip. Carrega and CarregaParaGravar differ on a directory path. The
 * atomic save is checked for file modes under umask, its temporary files, a save killed midway,
 * symlinks, failures and a size limit hit in a child process.
 */
#include "util/ini_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>

#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"
#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/errors.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

ByteString LeArquivo(const std::string& caminho) {
  // Unlike the fixture's helper, a missing file simply reads as empty.
  std::ifstream f(caminho, std::ios::binary);
  return ByteString((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void EscreveArquivo(const std::string& caminho, std::string_view bytes) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in `pasta`, to see what a write left behind.
std::set<std::string> NomesEm(const test::PastaTemporaria& pasta) {
  // Sorted names let one comparison prove that nothing else was left in the directory.
  std::set<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta.Caminho())) nomes.insert(e.path().filename().string());
  return nomes;
}

// Prefixes the UTF-16 LE byte-order mark. value() throws if the text cannot be converted.
ByteString Utf16(std::string_view texto) { return "\xFF\xFE" + TextoParaUtf16Le(texto).value(); }

// ---------------------------------------------------------------------------------------------
// Reading

TEST(IniFileLe, NomesSemCaixaPrimeiraOcorrenciaValorAparadoEAspas) {
  // A key before any header belongs to no section, not even "". Names and values are trimmed of
  // spaces and tabs, and ';' or '=' inside a value are kept. Quotes are removed only in matching
  // pairs. A repeated section ("[ geral ]") is ignored. An indented header with a trailing comment
  // still opens its section, and the last line may lack an ending.
  const auto ini = IniFile::DeBytes(
      "Solta=antes do primeiro cabecalho\r\n"
      "; comentario=nao conta\r\n"
      "[Geral]\r\n"
      "  Nome \t=  \t valor com ; e = dentro \t \r\n"
      "SemIgual\r\n"
      ";Comentada=1\r\n"
      "Aspas=\"  entre aspas  \"\r\n"
      "Apostrofos='x'\r\n"
      "Misturadas=\"x'\r\n"
      "UmaAspa=\"\r\n"
      "Vazia=\r\n"
      "nome=segunda ocorrencia\r\n"
      "[ geral ]\r\n"
      "Outra=da secao repetida\r\n"
      "[Vazia]\n"
      "   [Recuada]   ; resto\n"
      "Recuada=sim");
  const struct {
    const char* secao;
    const char* chave;
    std::optional<std::string> esperado;
  } casos[] = {
      {"Geral", "Solta", std::nullopt},
      {"", "Solta", std::nullopt},
      {"GERAL", "NOME", "valor com ; e = dentro"},
      {"Geral", "SemIgual", std::nullopt},
      {"Geral", ";Comentada", std::nullopt},
      {"Geral", "Comentada", std::nullopt},
      {"Geral", "Aspas", "  entre aspas  "},
      {"Geral", "Apostrofos", "x"},
      {"Geral", "Misturadas", "\"x'"},
      {"Geral", "UmaAspa", "\""},
      {"Geral", "Vazia", ""},
      {"Geral", "Outra", std::nullopt},
      {"Vazia", "Recuada", std::nullopt},
      {"recuada", "recuada", "sim"},
      {"Inexistente", "Nome", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.secao) + "/" + c.chave);
    EXPECT_EQ(ini.Le(c.secao, c.chave), c.esperado);
  }
}

// A 100000-character value comes back whole, with no fixed buffer cutting it.
TEST(IniFileLe, ValorLongoVemInteiro) {
  const std::string longo(100000, 'k');
  EXPECT_EQ(IniFile::DeBytes("[W]\r\nToken=" + longo + "\r\n").Le("W", "Token"), longo);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(IniFileGrava, SubstituiNoLugarInsereNaSecaoOuAcrescentaNoFim) {
  // A replaced key becomes "k=v\r\n" in its original place. A new key goes after the section's
  // last key line, before trailing comments and blanks, or straight after the header when the
  // section has no keys. An unknown section is appended at the end, after a CRLF is added to a
  // last line lacking one. Other lines keep their own endings, CR-only included.
  const struct {
    const char* nome;
    std::string antes;
    const char* secao;
    std::string depois;
  } casos[] = {
      {"substitui a linha no lugar", "[A]\r\nx=1\r\nK = velho\nz=2\r\n", "A", "[A]\r\nx=1\r\nk=v\r\nz=2\r\n"},
      {"insere apos a ultima chave, antes de comentarios", "[A]\nx=1\n; fim de A\n\n[B]\ny=2\n", "a",
       "[A]\nx=1\nk=v\r\n; fim de A\n\n[B]\ny=2\n"},
      {"secao sem chaves: logo apos o cabecalho", "[A]\n; so comentario\n[B]\n", "A",
       "[A]\nk=v\r\n; so comentario\n[B]\n"},
      {"secao nova no fim, ultima linha sem fim", "[A]\nx=1", "N", "[A]\nx=1\r\n[N]\r\nk=v\r\n"},
      {"insere apos ultima linha sem fim", "[A]\nx=1", "A", "[A]\nx=1\r\nk=v\r\n"},
      {"documento vazio", "", "N", "[N]\r\nk=v\r\n"},
      {"secao repetida: grava na primeira", "[A]\nx=1\n[a]\nk=velho\n", "A",
       "[A]\nx=1\nk=v\r\n[a]\nk=velho\n"},
      {"chave repetida: substitui a primeira", "[A]\nk=1\nk=2\n", "A", "[A]\nk=v\r\nk=2\n"},
      {"chave antes do primeiro cabecalho nao conta", "k=solta\n[A]\n", "A", "k=solta\n[A]\nk=v\r\n"},
      {"so CR como fim de linha", "[A]\rx=1\r", "A", "[A]\rx=1\rk=v\r\n"},
      {"comentario com a chave nao conta", "[A]\n;k=1\n", "A", "[A]\nk=v\r\n;k=1\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    IniFile ini = IniFile::DeBytes(c.antes);
    ini.Grava(c.secao, "k", "v");
    EXPECT_EQ(ini.Serializa(), c.depois);
    // Parsing the output again finds the key in any case, so each edit reads back.
    EXPECT_EQ(IniFile::DeBytes(ini.Serializa()).Le(c.secao, "K"), "v");
  }
}

// Values with CR, LF or NUL, invalid UTF-8 ("\xFF"), characters cp1252 lacks, empty names, keys
// containing '=' or starting with '[' or ';', and section names with ']' or a newline all throw
// std::invalid_argument. The document must stay byte-identical after each refusal.
TEST(IniFileGrava, RecusaOQueNaoSeLeriaDeVoltaSemMudarNada) {
  const ByteString original = "[A]\r\nk=1\r\n";
  const struct {
    const char* secao;
    const char* chave;
    std::string valor;
  } casos[] = {
      {"A", "k", "a\rb"}, {"A", "k", "a\nb"}, {"A", "k", std::string("a\0b", 3)},
      {"A", "k", "\xFF"}, {"A", "k", "ł"},    {"", "k", "v"},
      {"A", "", "v"},     {"A", "a=b", "v"},  {"A", "[x]", "v"},
      {"A", ";k", "v"},   {"a]", "k", "v"},   {"A\n", "k", "v"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.secao) + "/" + c.chave + "=" + c.valor);
    IniFile ini = IniFile::DeBytes(original);
    EXPECT_THROW(ini.Grava(c.secao, c.chave, c.valor), std::invalid_argument);
    EXPECT_EQ(ini.Serializa(), original);
  }
}

TEST(IniFileCodificacao, Cp1252GuardaSoOQueOCodigoDePaginaTem) {
  IniFile ini;
  // A default-constructed document is Cp1252, so it accepts only characters that code page holds.
  EXPECT_EQ(ini.CodificacaoDoArquivo(), IniFile::Codificacao::Cp1252);
  EXPECT_TRUE(ini.PodeCodificar("Balança € ñ"));
  EXPECT_FALSE(ini.PodeCodificar("ł"));
  EXPECT_FALSE(ini.PodeCodificar("😀"));
  EXPECT_FALSE(ini.PodeCodificar("\xC3"));  // truncated UTF-8
  // PodeGravar also rejects line breaks, which PodeCodificar alone does not cover.
  EXPECT_FALSE(ini.PodeGravar("a\nb"));

  ini.Grava("Balanca", "IdBalanca", "Balança €");
  // The new section and key get CRLF endings, and each non-ASCII character is written as one
  // code-page byte.
  EXPECT_EQ(ini.Serializa(), "[Balanca]\r\nIdBalanca=Balan\347a \x80\r\n");
}

// ---------------------------------------------------------------------------------------------
// Bytes kept as they were

TEST(IniFileBytes, LinhasNaoGravadasVoltamByteAByte) {
  // Bytes that are never rewritten must come back exactly, including code-page positions with no
  // character assigned, NULs and mixed line endings.
  const ByteString original =
      "\xEF\xBB\xBF[A]\r\n"  // UTF-8 BOM is just bytes: this header is not [A]
      "k=escondida\r\n"
      "; coment\xE1rio \x81\x8D\x8F\x90\x9D\r"
      "\r\r\n"
      "Bin=\0\x01\xFF\n"
      "[B]\t\n"
      "SemIgual"s;
  IniFile ini = IniFile::DeBytes(original);
  EXPECT_EQ(ini.Serializa(), original);
  // The leading UTF-8 byte-order mark is plain bytes here, so that first line is not the [A]
  // header and k is not found.
  EXPECT_EQ(ini.Le("A", "k"), std::nullopt);

  // [A] does not exist yet, so it is appended. The original's last line gets a CRLF first.
  ini.Grava("A", "k", "nova");
  EXPECT_EQ(ini.Serializa(), original + "\r\n[A]\r\nk=nova\r\n");
  ini.Grava("B", "x", "1");
  // "[B]\t" is still a header, so x=1 goes right after it, since SemIgual has no '=' and is not a
  // key. The first size minus 8 bytes drops "SemIgual", which comes back with a CRLF after the
  // insert.
  EXPECT_EQ(ini.Serializa(),
            original.substr(0, original.size() - 8) + "x=1\r\nSemIgual\r\n[A]\r\nk=nova\r\n");
}

TEST(IniFileUtf16, LidoEGravadoComoUtf16LeComBom) {
  const ByteString original = Utf16("[Balanca]\r\nPorta=COM3\nIdBalanca=Balança ł\r\n; comentário\r\n");
  IniFile ini = IniFile::DeBytes(original);
  // The UTF-16 LE byte-order mark switches the document to UTF-16 for reading and for every later
  // write.
  EXPECT_EQ(ini.CodificacaoDoArquivo(), IniFile::Codificacao::Utf16Le);
  EXPECT_EQ(ini.Serializa(), original);
  EXPECT_EQ(ini.Le("balanca", "PORTA"), "COM3");
  EXPECT_EQ(ini.Le("Balanca", "IdBalanca"), "Balança ł");
  // Any character can be encoded, including ones outside the basic plane.
  EXPECT_TRUE(ini.PodeCodificar("ł€😀"));

  ini.Grava("Balanca", "Porta", "ż😀");
  ini.Grava("Webhook", "URL", "http://x");
  EXPECT_EQ(
      ini.Serializa(),
      Utf16("[Balanca]\r\nPorta=ż😀\r\nIdBalanca=Balança ł\r\n; comentário\r\n[Webhook]\r\nURL=http://x\r\n"));
}

TEST(IniFileUtf16, ByteAvulsoNoFimFicaNoFim) {
  // The trailing odd byte cannot form a UTF-16 unit. It must be kept and stay last after edits.
  const ByteString original = Utf16("[A]\r\nk=1") + "Z";
  IniFile ini = IniFile::DeBytes(original);
  EXPECT_EQ(ini.Serializa(), original);
  EXPECT_EQ(ini.Le("A", "k"), "1");
  ini.Grava("A", "j", "2");
  EXPECT_EQ(ini.Serializa(), Utf16("[A]\r\nk=1\r\nj=2\r\n") + "Z");
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(IniFileEntradaRuim, LixoBinarioVoltaIgualEAceitaGravacao) {
  // A fixed seed makes all 200 rounds reproducible. Half of the bytes come from structural
  // characters so that headers, keys, quotes and line endings show up often.
  std::mt19937 gerador(12345);
  const char frequentes[] = {'[', ']', '=', '\r', '\n', '\0', ' ', ';', '"', 'k', '\xFF', '\xFE'};
  for (int rodada = 0; rodada < 200; ++rodada) {
    ByteString lixo(gerador() % 4096, '\0');
    for (char& b : lixo)
      b = gerador() % 2 ? frequentes[gerador() % sizeof frequentes] : static_cast<char>(gerador());
    // One round in four starts with the UTF-16 LE byte-order mark, which exercises the UTF-16 path
    // on garbage too.
    if (rodada % 4 == 0) lixo.insert(0, "\xFF\xFE");
    SCOPED_TRACE(rodada);
    IniFile ini = IniFile::DeBytes(lixo);
    // ASSERT stops the round at a round-trip mismatch, because the edit below would only add
    // noise.
    ASSERT_EQ(ini.Serializa(), lixo);
    ini.Grava("k", "k", "valor");
    // After any garbage, a new section and key must still be found by a later parse.
    EXPECT_EQ(IniFile::DeBytes(ini.Serializa()).Le("K", "K"), "valor");
  }
}

TEST(IniFileEntradaRuim, ArquivoDe10MB) {
  // The first content line alone is 5,000,000 bytes with no '='. Lines that are not keys, however
  // long, must be skipped without truncation or failure.
  ByteString grande = "[Service]\r\n" + std::string(5'000'000, 'x') + "\r\n";  // one huge line without "="
  while (grande.size() < 10'000'000) grande += "Chave=valor qualquer;\r\nlinha sem igual\n";
  grande += "[Balanca]\r\nPorta=COM9";
  IniFile ini = IniFile::DeBytes(grande);
  EXPECT_EQ(ini.Le("Balanca", "Porta"), "COM9");
  EXPECT_EQ(ini.Le("Service", "Chave"), "valor qualquer;");
  EXPECT_EQ(ini.Serializa(), grande);
  ini.Grava("Balanca", "Porta", "COM1");
  // The last 10 bytes are "Porta=COM9". The value is replaced in place, and the new line gets a
  // CRLF.
  EXPECT_EQ(ini.Serializa(), grande.substr(0, grande.size() - 10) + "Porta=COM1\r\n");
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(IniFileCarrega, AusenteOuIlegivelDaDocumentoVazio) {
  test::PastaTemporaria pasta;
  const std::string ausente = pasta.Arquivo("nao-existe.ini");
  // Both loaders treat a missing file as an empty document.
  EXPECT_EQ(IniFile::Carrega(ausente).Serializa(), "");
  EXPECT_EQ(IniFile::CarregaParaGravar(ausente).Serializa(), "");

  const std::string diretorio = pasta.Arquivo("config.ini");
  fs::create_directory(diretorio);
  // For plain reading a directory is just unreadable and gives an empty document. Loading it for a
  // save throws, so a save cannot go on to replace a directory.
  EXPECT_EQ(IniFile::Carrega(diretorio).Serializa(), "");
  try {
    IniFile::CarregaParaGravar(diretorio);
    ADD_FAILURE() << "a directory must not load for a save";
  } catch (const EDEDeException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + diretorio);
  }

  const std::string arquivo = pasta.Arquivo("ok.ini");
  EscreveArquivo(arquivo, "[A]\nk=1\n");
  EXPECT_EQ(IniFile::Carrega(arquivo).Le("A", "k"), "1");
  // An existing file loads with its bytes exactly as on disk.
  EXPECT_EQ(IniFile::CarregaParaGravar(arquivo).Serializa(), "[A]\nk=1\n");
}

// ---------------------------------------------------------------------------------------------
// Atomic replace

class GravacaoAtomica : public ::testing::Test {
 protected:
  // Requires GravaArquivoAtomico to throw EDEDeException with exactly "Unable to write to " plus
  // the path.
  void EsperaFalha(const std::string& caminho, std::string_view conteudo) {
    try {
      GravaArquivoAtomico(caminho, conteudo);
      ADD_FAILURE() << "no error for " << caminho;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + caminho);
    }
  }

  // A new temporary directory for each test.
  test::PastaTemporaria pasta;
};

TEST_F(GravacaoAtomica, NovoArquivoSegueUmaskESubstitutoGuardaPermissoes) {
  const std::string caminho = pasta.Arquivo("config.ini");
  // umask is process-wide, so it is set only around the save and restored straight away. Under 027
  // a new file gets 0640.
  const mode_t antiga = umask(027);
  GravaArquivoAtomico(caminho, "um");
  umask(antiga);
  struct stat st {};
  ASSERT_EQ(stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(LeArquivo(caminho), "um");

  // An existing file's mode must carry over to its replacement, here 0604, instead of coming from
  // the umask.
  ASSERT_EQ(chmod(caminho.c_str(), 0604), 0);
  const ino_t inodeAntigo = st.st_ino;
  GravaArquivoAtomico(caminho, "dois");
  ASSERT_EQ(stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // A new inode shows the file was swapped in by rename, not rewritten in place.
  EXPECT_NE(st.st_ino, inodeAntigo) << "replaced by rename, not rewritten in place";
  EXPECT_EQ(LeArquivo(caminho), "dois");
  EXPECT_EQ(NomesEm(pasta), std::set<std::string>{"config.ini"});
}

TEST_F(GravacaoAtomica, NovoArquivoNuncaDaAcessoAoMundo) {
  const struct {
    mode_t umask;
    mode_t modo;
  } casos[] = {{0, 0660}, {022, 0640}, {077, 0600}};
  for (const auto& caso : casos) {
    // The umask in decimal gives each case its own file name.
    const std::string caminho = pasta.Arquivo("novo" + std::to_string(caso.umask) + ".ini");
    const mode_t antiga = umask(caso.umask);
    GravaArquivoAtomico(caminho, "token=segredo");
    umask(antiga);
    struct stat st {};
    ASSERT_EQ(stat(caminho.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, caso.modo) << "umask " << caso.umask;
  }
}

// Temporary files are named after their target; only those of this target that no save holds
// any more are removals, never a neighbour's or one a running save is writing.
TEST_F(GravacaoAtomica, RemoveSoTemporariosAbandonadosDoMesmoAlvo) {
  const std::string caminho = pasta.Arquivo("config.ini");
  // The first temporary is abandoned and must be removed. The second is locked below as in use.
  // The "notas" suffix and the other target's temporary must be left alone.
  EscreveArquivo(pasta.Arquivo(".config.ini.tmp1a2b3c"), "token=antigo");
  EscreveArquivo(pasta.Arquivo(".config.ini.tmpcafe"), "em uso");
  EscreveArquivo(pasta.Arquivo(".config.ini.tmpnotas"), "outro nome");
  EscreveArquivo(pasta.Arquivo(".outro.ini.tmp12"), "outro alvo");
  const int emUso = open(pasta.Arquivo(".config.ini.tmpcafe").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(emUso, 0);
  // The exclusive flock marks this temporary as held by a running save, so the save must skip it.
  ASSERT_EQ(flock(emUso, LOCK_EX), 0);

  GravaArquivoAtomico(caminho, "token=novo");
  close(emUso);
  EXPECT_EQ(NomesEm(pasta), (std::set<std::string>{"config.ini", ".config.ini.tmpcafe", ".config.ini.tmpnotas",
                                                     ".outro.ini.tmp12"}));
  EXPECT_EQ(LeArquivo(caminho), "token=novo");
}

// A save killed at any moment: the temporary file another user could see never grants world
// access, and the next save clears what the killed one left.
TEST_F(GravacaoAtomica, SalvamentoMortoNaoExpoeNemDeixaTemporario) {
  const std::string caminho = pasta.Arquivo("config.ini");
  // Set before fork so the child inherits umask 0. Under it, a temporary's final mode is 0660.
  const mode_t antiga = umask(0);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    const std::string conteudo(256 * 1024, 't');
    // The child saves 256 KB over and over until it is killed, so the parent can catch temporaries
    // mid-write.
    for (;;) GravaArquivoAtomico(caminho, conteudo);
  }
  umask(antiga);
  std::set<mode_t> modosVistos;
  int temporariosVistos = 0;
  // Polls the directory until 20 temporary files have been seen, counting repeats, with a limit of
  // 60000. lstat fails for a temporary that has already been renamed, and that entry is skipped.
  const bool viuBastante = test::WaitUntil(
      [&] {
        for (const auto& e : fs::directory_iterator(pasta.Arquivo(""))) {
          struct stat st {};
          const std::string nome = e.path().filename().string();
          if (nome.rfind(".config.ini.tmp", 0) != 0 || lstat(e.path().c_str(), &st) != 0) continue;
          modosVistos.insert(st.st_mode & 07777);
          ++temporariosVistos;
        }
        return temporariosVistos >= 20;
      },
      60000);
  // SIGKILL stops the child at an arbitrary point, possibly leaving a temporary behind. waitpid
  // reaps it before the checks.
  kill(filho, SIGKILL);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(viuBastante) << "the saving child never showed its temporary file";
  // Owner only while written, then the final mode (0660 under this umask) just before the rename.
  for (const mode_t modo : modosVistos) EXPECT_TRUE(modo == 0600 || modo == 0660) << std::oct << modo;

  // The next save must clear whatever the killed save left, leaving only config.ini.
  GravaArquivoAtomico(caminho, "token=final");
  EXPECT_EQ(NomesEm(pasta), std::set<std::string>{"config.ini"});
}

TEST_F(GravacaoAtomica, LigacaoSimbolicaContinuaLigacaoEOAlvoEhSubstituido) {
  fs::create_directory(pasta.Arquivo("real"));
  EscreveArquivo(pasta.Arquivo("real/alvo.ini"), "antigo");
  const std::string ligacao = pasta.Arquivo("config.ini");
  fs::create_symlink("real/alvo.ini", ligacao);
  // The link itself stays a link, and the file it points to receives the content.
  GravaArquivoAtomico(ligacao, "novo");
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(LeArquivo(pasta.Arquivo("real/alvo.ini")), "novo");
  EXPECT_EQ(NomesEm(pasta), (std::set<std::string>{"config.ini", "real"}));

  const std::string pendente = pasta.Arquivo("pendente.ini");
  fs::create_symlink("criado.ini", pendente);
  // A dangling link gets its target created, rather than being replaced by a regular file.
  GravaArquivoAtomico(pendente, "criado");
  EXPECT_TRUE(fs::is_symlink(pendente));
  EXPECT_EQ(LeArquivo(pasta.Arquivo("criado.ini")), "criado");
}

TEST_F(GravacaoAtomica, FalhaDeixaOAntigoENenhumTemporario) {
  // Each failure here must throw the standard message and leave no temporary. The last one uses a
  // link that points at itself.
  EsperaFalha(pasta.Arquivo("nao/existe/config.ini"), "x");

  const std::string diretorio = pasta.Arquivo("config.ini");
  fs::create_directory(diretorio);
  EsperaFalha(diretorio, "x");
  EXPECT_TRUE(fs::is_directory(diretorio));

  const std::string laco = pasta.Arquivo("laco.ini");
  fs::create_symlink("laco.ini", laco);
  EsperaFalha(laco, "x");
  EXPECT_EQ(NomesEm(pasta), (std::set<std::string>{"config.ini", "laco.ini"}));
}

// The only write failure a root-run test can force on a file that exists: a file size limit,
// in a child so the limit does not leak into the rest of the suite.
TEST_F(GravacaoAtomica, LimiteDeTamanhoNoMeioDaEscrita) {
  const std::string caminho = pasta.Arquivo("config.ini");
  const ByteString antigo = "[Service]\r\nPorta=50994\r\n";
  EscreveArquivo(caminho, antigo);

  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // The 1024-byte limit is far below the 64 KB being written, so the write fails partway.
    const rlimit limite{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limite);
    int codigo = 2;
    try {
      GravaArquivoAtomico(caminho, std::string(64 * 1024, 'n'));
    } catch (const EDEDeException& e) {
      codigo = std::string(e.what()) == "Unable to write to " + caminho ? 0 : 3;
    }
    // _exit ends the child without running the parent's test teardown or atexit handlers a second
    // time.
    _exit(codigo);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  // A child killed by a signal fails here, before its exit code is read.
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "2: no error raised; 3: wrong message";
  // The old file must be byte-identical, and no temporary may remain beside it.
  EXPECT_EQ(LeArquivo(caminho), antigo);
  EXPECT_EQ(NomesEm(pasta), std::set<std::string>{"config.ini"});
}

}  // namespace
}  // namespace balvira
